/*
 * Checks how the sender picks its target window from sway's JSON tree, which arguments it gives
 * wtype, and that it types nothing when sway cannot be asked. The first two parts call static
 * functions on literal input, so they need no compositor. The last part uses a real sender with a
 * path where no swaymsg exists and a shell script in wtype's place, whose trace file shows whether
 * it was run.
 */
#include "ui/platform/SwayPasteSender.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Window = SwayPasteSender::Window;

// The tree cases give this pid to the window that counts as the program's own; every other window
// needs a different one.
constexpr qint64 kOwnPid = 500;

// sway's tree cut down to what is read: a root, an output, a workspace,
// tiled and floating windows.
QByteArray tree(const char* tiled, const char* floating = "")
{
    // Both arguments go into the JSON arrays as they are, so each must be a comma-separated list
    // of objects. The empty default gives an empty floating_nodes array.
    return QByteArray(R"({"id": 1, "type": "root", "focused": false, "nodes": [
        {"id": 2, "type": "output", "focused": false, "nodes": [
          {"id": 3, "type": "workspace", "focused": false, "nodes": [)")
           + tiled + R"(], "floating_nodes": [)" + floating + "]}]}]}";
}

// earlier is the target known before the tree is read, target the one expected afterwards; nullopt
// means no window in both.
struct TreeCase {
    const char* name;
    QByteArray tree;
    std::optional<Window> earlier;
    std::optional<Window> target;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// struct's bytes.
void PrintTo(const TreeCase& c, std::ostream* out)
{
    *out << c.name;
}

class SwayTreeTest : public testing::TestWithParam<TreeCase>
{};

TEST_P(SwayTreeTest, TargetIsTheFocusedWindowNeverOurOwn)
{
    EXPECT_EQ(SwayPasteSender::nextTarget(GetParam().tree, kOwnPid, GetParam().earlier), GetParam().target);
}

// Its id 9 and pid 900 occur in no tree below, so getting it back can only mean that the earlier
// target was kept.
const Window kEarlier{9, 900, "foot"};

// A focused window replaces the earlier target, and a null app_id falls back to the X11 class. Our
// own pid 500 keeps what was known: earlier 9 stays 9. Focus on a workspace or a split, no focus,
// or output that is not JSON forgets it: split 7 gives nullopt although its child 8 has a pid.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwayTreeTest,
    testing::Values(
        TreeCase{"NativeWindow",
                 tree(R"({"id": 4, "type": "con", "focused": false, "pid": 40, "app_id": "a"},
                         {"id": 5, "type": "con", "focused": true, "pid": 50, "app_id": "org.gnome.gedit"})"),
                 std::nullopt,
                 Window{5, 50, "org.gnome.gedit"}},
        TreeCase{"XWaylandWindowByClass",
                 tree(R"({"id": 6, "type": "con", "focused": true, "pid": 60, "app_id": null,
                          "window_properties": {"class": "XTerm", "instance": "xterm"}})"),
                 std::nullopt,
                 Window{6, 60, "XTerm"}},
        TreeCase{"FloatingWindowInsideASplit",
                 tree(R"({"id": 7, "type": "con", "focused": false, "nodes": [
                           {"id": 8, "type": "con", "focused": false, "pid": 80, "app_id": "b"}]})",
                      R"({"id": 10, "type": "floating_con", "focused": true, "pid": 100, "app_id": "c"})"),
                 kEarlier,
                 Window{10, 100, "c"}},
        TreeCase{"OurOwnWindowKeepsTheEarlierTarget",
                 tree(R"({"id": 11, "type": "con", "focused": true, "pid": 500, "app_id": "nikoriba"})"),
                 kEarlier,
                 kEarlier},
        TreeCase{"OurOwnWindowWithNoEarlierTarget",
                 tree(R"({"id": 11, "type": "con", "focused": true, "pid": 500, "app_id": "nikoriba"})"),
                 std::nullopt,
                 std::nullopt},
        TreeCase{"EmptyWorkspaceFocused",
                 QByteArray(R"({"id": 1, "type": "root", "focused": false, "nodes": [
                     {"id": 3, "type": "workspace", "focused": true, "nodes": []}]})"),
                 kEarlier,
                 std::nullopt},
        TreeCase{"SplitContainerFocused",
                 tree(R"({"id": 7, "type": "con", "focused": true, "nodes": [
                           {"id": 8, "type": "con", "focused": false, "pid": 80, "app_id": "b"}]})"),
                 kEarlier,
                 std::nullopt},
        TreeCase{"NothingFocused",
                 tree(R"({"id": 4, "type": "con", "focused": false, "pid": 40, "app_id": "a"})"),
                 kEarlier,
                 std::nullopt},
        TreeCase{"NotJson", QByteArray("swaymsg: unable to connect"), kEarlier, std::nullopt}),
    [](const testing::TestParamInfo<TreeCase>& param) { return param.param.name; });

// Modifiers are released in the reverse order of pressing and before the last key, so Shift_L is
// tapped with nothing held.
TEST(SwayPasteSenderTest, EachKeyEndsWithAHarmlessKeyAndReleasesItsModifiers)
{
    using K = PasteKey;
    EXPECT_EQ(SwayPasteSender::wtypeArguments(K::CtrlV),
              QStringList({"-M", "ctrl", "v", "-m", "ctrl", "-k", "Shift_L"}));
    EXPECT_EQ(SwayPasteSender::wtypeArguments(K::CtrlShiftV),
              QStringList({"-M", "ctrl", "-M", "shift", "v", "-m", "shift", "-m", "ctrl", "-k", "Shift_L"}));
    // Insert needs -k because it is a key name; v above is passed as text to type.
    EXPECT_EQ(SwayPasteSender::wtypeArguments(K::ShiftInsert),
              QStringList({"-M", "shift", "-k", "Insert", "-m", "shift", "-k", "Shift_L"}));
}

TEST(SwayPasteSenderTest, WithoutSwayNothingIsKnownAndNothingIsTyped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wtype = dir.filePath("wtype");
    const QString typed = dir.filePath("typed");
    QFile script(wtype);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script ignores its arguments and only creates the file, so that the file's existence
    // records a run.
    script.write("#!/bin/sh\ntouch '" + typed.toLocal8Bit() + "'\n");
    script.close();
    // Without the execute bit the script could not run, and the last check would pass for the
    // wrong reason.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    SwayPasteSender sender(dir.filePath("no-swaymsg"), wtype);
    sender.rememberTarget();
    EXPECT_EQ(sender.targetClass(), QString());
    // Starts empty, so a value proves that the callback ran. No event loop turns before the check,
    // so paste() has to report the failure before it returns.
    std::optional<QString> failure;
    sender.paste(PasteKey::CtrlV, [&](const QString& why) { failure = why; });
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_FALSE(QFile::exists(typed));
}

} // namespace
