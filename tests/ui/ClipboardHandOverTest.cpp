// The hand-over of the last copy as the program ends: which way the copy
// goes on which session, and wl-copy getting the face through its input.
#include "tests/support/TempDir.h"
#include "ui/platform/ClipboardKeeper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

using Path = ClipboardKeeper::Path;

// (・ソ・) in Shift_JIS: its ソ ends in a backslash byte.
const std::string kFace = "(\x81\x45\x83\x5C\x81\x45)";
const std::string kFaceUtf8 = "(\xE3\x83\xBB\xE3\x82\xBD\xE3\x83\xBB)";

// Puts a folder first on PATH for one test.
class PathPrefix
{
public:
    explicit PathPrefix(const std::string& folder)
    {
        const char* path = std::getenv("PATH");
        m_saved = path ? path : "";
        ::setenv("PATH", (folder + ":" + m_saved).c_str(), 1);
    }
    ~PathPrefix() { ::setenv("PATH", m_saved.c_str(), 1); }
    PathPrefix(const PathPrefix&) = delete;
    PathPrefix& operator=(const PathPrefix&) = delete;

private:
    std::string m_saved;
};

// A wl-copy that writes its arguments, one a line, and its input beside
// itself, then ends with the status given.
std::string fakeWlCopy(const TempDir& dir, int status)
{
    const std::string path = dir.file("wl-copy");
    writeBytes(path,
               "#!/bin/sh\n"
               "dir=$(dirname \"$0\")\n"
               "printf '%s\\n' \"$0\" \"$@\" > \"$dir/args\"\n"
               "cat > \"$dir/input\"\n"
               "exit "
                   + std::to_string(status) + "\n");
    ::chmod(path.c_str(), 0700);
    return path;
}

// A session on Qt's platform, with WAYLAND_DISPLAY and DISPLAY set or not.
DesktopSession onDisplays(const QString& platform, bool waylandDisplay, bool x11Display)
{
    DesktopSession session;
    session.platform = platform;
    session.waylandDisplay = waylandDisplay;
    session.x11Display = x11Display;
    return session;
}

std::string utf8Text(const std::string& face)
{
    const std::unique_ptr<QMimeData> data(ClipboardKeeper::faceData(face));
    return data->text().toStdString();
}

TEST(ClipboardHandOver, WlCopyGetsTheFaceAsUtf8OnItsInputAndNothingOnItsCommandLine)
{
    TempDir dir;
    const std::string fake = fakeWlCopy(dir, 0);
    const PathPrefix prefix(dir.path());
    const std::string found = QStandardPaths::findExecutable(QStringLiteral("wl-copy")).toStdString();
    ASSERT_EQ(found, fake);

    ASSERT_EQ(utf8Text(kFace), kFaceUtf8);
    ASSERT_TRUE(ClipboardKeeper::startWlCopy(found, utf8Text(kFace)));
    // Once it has ended, it has read everything.
    EXPECT_EQ(readBytes(dir.file("args")), fake + "\n--type\ntext/plain;charset=utf-8\n");
    EXPECT_EQ(readBytes(dir.file("input")), kFaceUtf8);
}

TEST(ClipboardHandOver, AFailingWlCopyIsReported)
{
    TempDir dir;
    const std::string fake = fakeWlCopy(dir, 1);
    EXPECT_FALSE(ClipboardKeeper::startWlCopy(fake, kFaceUtf8));
    EXPECT_EQ(readBytes(dir.file("input")), kFaceUtf8);
    EXPECT_FALSE(ClipboardKeeper::startWlCopy(dir.file("missing"), kFaceUtf8));
}

TEST(ClipboardHandOver, WithoutWlCopyOnPathTheKeeperServes)
{
    TempDir dir;
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    // A folder with a wl-copy that cannot be run, and one without any.
    writeBytes(dir.file("wl-copy"), "not a program");
    ::chmod(dir.file("wl-copy").c_str(), 0600);
    ::setenv("PATH", (dir.path() + ":" + dir.file("none")).c_str(), 1);
    const std::string found = QStandardPaths::findExecutable(QStringLiteral("wl-copy")).toStdString();
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(found, "");

    const DesktopSession xwayland = onDisplays(QStringLiteral("xcb"), true, true);
    EXPECT_EQ(ClipboardKeeper::choosePath(xwayland, !found.empty(), true), Path::Keeper);
    DesktopSession native = onDisplays(QStringLiteral("wayland"), true, true);
    EXPECT_EQ(ClipboardKeeper::choosePath(native, !found.empty(), false), Path::Keeper);
    // Without XWayland there is no X clipboard for the keeper either.
    native.x11Display = false;
    EXPECT_EQ(ClipboardKeeper::choosePath(native, !found.empty(), false), Path::Nothing);
}

TEST(ClipboardHandOver, ThePathFollowsTheSession)
{
    const QString xcb = QStringLiteral("xcb");
    const QString wayland = QStringLiteral("wayland");
    // On XWayland the compositor's window manager owns CLIPBOARD_MANAGER
    // and keeps nothing: wl-copy serves all the same.
    EXPECT_EQ(ClipboardKeeper::choosePath(onDisplays(xcb, true, true), true, true), Path::WlCopy);
    EXPECT_EQ(ClipboardKeeper::choosePath(onDisplays(xcb, true, true), true, false), Path::WlCopy);
    EXPECT_EQ(ClipboardKeeper::choosePath(onDisplays(wayland, true, false), true, false), Path::WlCopy);
    // Qt's Wayland platform connects to the default socket without the
    // variable.
    EXPECT_EQ(ClipboardKeeper::choosePath(onDisplays(wayland, false, false), true, false), Path::WlCopy);
    // X11 alone: a manager is given the copy, then checked.
    EXPECT_EQ(ClipboardKeeper::choosePath(onDisplays(xcb, false, true), true, true), Path::ManagerThenCheck);
    EXPECT_EQ(ClipboardKeeper::choosePath(onDisplays(xcb, false, true), false, false), Path::Keeper);
    EXPECT_EQ(ClipboardKeeper::choosePath(onDisplays(xcb, false, true), true, false), Path::Keeper);
    // No desktop clipboard at all.
    EXPECT_EQ(ClipboardKeeper::choosePath(onDisplays(QStringLiteral("offscreen"), true, true), true, true),
              Path::Nothing);
}

// The keeper must serve every form the program offered, byte for byte.
TEST(ClipboardHandOver, TheKeeperGetsEveryFormOfTheCopy)
{
    const std::string notUtf8 = "(\xFF\xE3\x81)";
    const std::unique_ptr<QMimeData> faces[] = {
        std::unique_ptr<QMimeData>(ClipboardKeeper::faceData(kFace)),
        std::unique_ptr<QMimeData>(ClipboardKeeper::utf8FaceData(kFaceUtf8)),
        std::unique_ptr<QMimeData>(ClipboardKeeper::utf8FaceData(notUtf8)),
    };
    for (const auto& face : faces) {
        const std::unique_ptr<QMimeData> kept(
            ClipboardKeeper::unpackFormats(ClipboardKeeper::packFormats(*face)));
        ASSERT_EQ(kept->formats(), face->formats());
        for (const QString& format : face->formats())
            EXPECT_EQ(kept->data(format), face->data(format)) << format.toStdString();
        EXPECT_EQ(kept->text(), face->text());
    }
    // A cut-off input gives what came whole, never garbage.
    const QByteArray packed = ClipboardKeeper::packFormats(*faces[0]);
    const std::unique_ptr<QMimeData> cut(ClipboardKeeper::unpackFormats(packed.left(packed.size() - 3)));
    EXPECT_EQ(cut->formats().size(), faces[0]->formats().size() - 1);
}

TEST(ClipboardHandOver, UnicodeFacesCarryAShiftJisFormOnlyWhereTheyHaveOne)
{
    const QString shiftJis = QStringLiteral("text/plain;charset=Shift_JIS");
    const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
    const std::unique_ptr<QMimeData> sjisFace(ClipboardKeeper::utf8FaceData(kFaceUtf8));
    EXPECT_EQ(sjisFace->text().toStdString(), kFaceUtf8);
    EXPECT_EQ(sjisFace->data(shiftJis).toStdString(), kFace);
    EXPECT_EQ(sjisFace->data(utf8).toStdString(), kFaceUtf8);

    const std::string bear = "\u0295\u2022\u1D25\u2022\u0294"; // no Shift_JIS form
    const std::unique_ptr<QMimeData> unicodeFace(ClipboardKeeper::utf8FaceData(bear));
    EXPECT_EQ(unicodeFace->text().toStdString(), bear);
    EXPECT_FALSE(unicodeFace->hasFormat(shiftJis));
    EXPECT_EQ(unicodeFace->data(utf8).toStdString(), bear);

    // Bytes that are not UTF-8 show marks and still go with the copy.
    const std::unique_ptr<QMimeData> broken(ClipboardKeeper::utf8FaceData("a\xFF"));
    EXPECT_EQ(broken->text(), QStringLiteral("a\uFFFD"));
    EXPECT_EQ(broken->data(utf8).toStdString(), "a\xFF");
    EXPECT_FALSE(broken->hasFormat(shiftJis));
}

// A copy puts on the clipboard exactly the forms the keeper would carry on.
TEST(ClipboardHandOver, ACopyPutsEveryFormOfTheFace)
{
    const struct {
        std::string face;
        bool utf8;
        QString text; // what every program pastes
        std::unique_ptr<QMimeData> expected;
    } cases[] = {
        {kFace,
         false,
         QString::fromStdString(kFaceUtf8),
         std::unique_ptr<QMimeData>(ClipboardKeeper::faceData(kFace))},
        {kFaceUtf8,
         true,
         QString::fromStdString(kFaceUtf8),
         std::unique_ptr<QMimeData>(ClipboardKeeper::utf8FaceData(kFaceUtf8))},
        {"a\xFF",
         true,
         QStringLiteral("a\uFFFD"),
         std::unique_ptr<QMimeData>(ClipboardKeeper::utf8FaceData("a\xFF"))},
    };
    for (const auto& c : cases) {
        ClipboardKeeper::putFace(c.face, c.utf8);
        const QMimeData* put = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(put, nullptr);
        EXPECT_EQ(put->formats(), c.expected->formats()) << c.face;
        for (const QString& format : c.expected->formats())
            EXPECT_EQ(put->data(format), c.expected->data(format)) << c.face << ' ' << format.toStdString();
        EXPECT_EQ(put->text(), c.text) << c.face;
    }
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain;charset=utf-8")),
              QByteArray("a\xFF"));
}

} // namespace
