// The real program under a real KWin on Wayland (kwin_wayland --virtual with
// XWayland), with the desktop's own xdg-desktop-portal and
// xdg-desktop-portal-kde on the private session bus this test runs on: the
// face pasted through the RemoteDesktop portal into a Qt field, a GTK 3
// field, konsole and an XWayland xterm; and the window summoned by a start
// that carries no activation token after a paste.
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnHome.h"
#include "tests/support/SwaySession.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Child = SwaySession::Child;

// These three come from the build as macros. The paths below are fixed, so where a tool lies
// elsewhere SetUp skips the tests instead of failing them.
const std::string kProgram = NIKORIBA_BINARY;
const std::string kField = PASTE_FIELD;
const std::string kKeyboard = PORTAL_KEYBOARD;
const std::string kKWin = "/usr/bin/kwin_wayland";
const std::string kPortal = "/usr/libexec/xdg-desktop-portal";
const std::string kPortalKde = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde";
// (・ソ・) in Shift_JIS, as the collection holds it, and as pasted.
const std::string kFaceSjis = "(\x81\x45\x83\x5C\x81\x45)";
// The same face in UTF-8, 11 bytes: two brackets and three characters of 3 bytes. grab.sh reads
// exactly that many. In Shift_JIS the second byte of ソ is 0x5C, an ASCII backslash, so code that
// treats the collection's bytes as plain ASCII would spoil this face.
const std::string kFace = "(・ソ・)";

// Decides how the target is started and how its text comes back: zenity prints it on its output,
// the others leave it in the file "got".
enum class Target { QtField, GtkField, Konsole, XTerm };

struct PasteCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    Target target;
};

// An error reply reads as false, so a caller that polls simply asks again.
bool hasName(const QString& name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

// Each test gets a desktop of its own, with nothing carried over from the test before but the bus.
class KWinPaste : public testing::Test
{
protected:
    // Each stage starts only once the one before has shown that it is up. A skip or a failed
    // ASSERT returns from here at once, but GoogleTest still calls TearDown, which therefore has
    // to cope with a desktop that is only half built.
    void SetUp() override
    {
        // KWin and the portals are found by fixed names on the bus; on a desktop's own bus those
        // names would belong to the running session.
        if (!qEnvironmentVariableIsSet("NIKORIBA_PRIVATE_BUS"))
            GTEST_SKIP() << "runs on a private session bus only (run-on-private-bus.sh)";
        for (const std::string& tool : {kKWin,
                                        kPortal,
                                        kPortalKde,
                                        std::string("/usr/bin/Xwayland"),
                                        std::string("/usr/bin/konsole"),
                                        std::string("/usr/bin/zenity"),
                                        std::string("/usr/bin/xterm")}) {
            if (::access(tool.c_str(), X_OK) != 0)
                GTEST_SKIP() << tool << " is not installed (the test command installs it)";
        }
        if (::access("/usr/lib/x86_64-linux-gnu/qt5/plugins/platforms/libqwayland-generic.so", F_OK) != 0)
            GTEST_SKIP() << "Qt 5's Wayland platform is not installed (qtwayland5)";
        // KWin as the user running the test; its binary's file capability
        // is refused in a container, a plain copy runs.
        session.dropPrivileges = false;
        // The copy keeps the mode bits, so it can be executed, but not the extended attribute that
        // holds the capability.
        const std::string kwin = dir.file("kwin_wayland");
        std::filesystem::copy_file(kKWin, kwin);
        // KWin runs this script inside its session, where DISPLAY names the XWayland it started.
        // The number goes to a temporary name first and is then renamed, so whoever sees "display"
        // sees it complete.
        const std::string holder = dir.file("holder.sh");
        std::ofstream(holder) << "#!/bin/sh\necho \"$DISPLAY\" > " << dir.file("display.tmp") << " && mv "
                              << dir.file("display.tmp") << ' ' << dir.file("display")
                              << "\nexec sleep 600\n";
        ::chmod(holder.c_str(), 0700);
        // The socket name must match WAYLAND_DISPLAY in environment(). kwin.log is more than a
        // record for failures: activeWindow() reads its scripts' output from it.
        kwinPid = spawnLogged(
            {kwin, "--virtual", "--xwayland", "--socket", "wayland-kwin", "--no-lockscreen", holder},
            {},
            "kwin.log");
        ASSERT_TRUE(waitFor(30s, [&] { return exists(dir.file("display")); }))
            << "KWin did not come up:\n"
            << readFile(dir.file("kwin.log"));
        display = readFile(dir.file("display"));
        // Drops the newline that echo added: in ":1\n" the last other character is at 1, so
        // everything from 2 on goes. If there were only newlines, npos + 1 wraps to 0 and the
        // string becomes empty.
        display.erase(display.find_last_not_of('\n') + 1);
        // The backend first: the frontend reads its devices once, at its start.
        spawnLogged({kPortalKde}, {"QT_QPA_PLATFORM=wayland"}, "portal-kde.log");
        // The name on the bus is the sign that the backend can be asked; starting the frontend
        // sooner would race with it.
        ASSERT_TRUE(waitFor(20s, [] {
            return hasName(QStringLiteral("org.freedesktop.impl.portal.desktop.kde"));
        })) << readFile(dir.file("portal-kde.log"));
        spawnLogged({kPortal}, {}, "portal.log");
        ASSERT_TRUE(waitFor(20s, [] { return hasName(QStringLiteral("org.freedesktop.portal.Desktop")); }))
            << readFile(dir.file("portal.log"));
        // The two flags ask for pipes to its input and from its output: press() writes a chord to
        // the one and answer() reads the reply from the other.
        keyboard = session.spawn({kKeyboard}, environment({}), true, true);
        ASSERT_EQ(answer(20s), "ready") << "the portal's keyboard did not start";

        ::mkdir(dir.file("config").c_str(), 0700);
        // environment() points XDG_CONFIG_HOME at this folder. PasteAfterCopy is on because the
        // tests send no paste key of their own after the Enter in the find bar.
        writeBytes(dir.file("config/Kirinoha.conf"),
                   "[Nikoriba]\r\nBunruiFile=" + dir.file("k.bnr") + "\r\nKaoFile=" + dir.file("k.txt")
                       + "\r\nFepKind=IME\r\nPasteAfterCopy=1\r\n");
        // One category, A, with the one reading "kao", which is what copyFromFindBar() types.
        writeBytes(dir.file("k.bnr"), "[Sections]\r\nA=\r\n\r\n[A]\r\nkao=\r\n");
        // The face is stored in Shift_JIS here, while the targets are compared with the UTF-8
        // kFace, so the tests cover the conversion too.
        writeBytes(dir.file("k.txt"), "kao\t" + kFaceSjis + "\tn\r\n");
        // What a terminal gets, in raw mode, byte for byte.
        std::ofstream(dir.file("grab.sh"))
            << "#!/bin/sh\nstty raw -echo\nhead -c " << kFace.size() << " > " << dir.file("got.tmp")
            << " && mv " << dir.file("got.tmp") << ' ' << dir.file("got") << "\n";
        ::chmod(dir.file("grab.sh").c_str(), 0700);
    }

    // Also runs after a skip or a failed SetUp, hence the checks for descriptors and process ids
    // that were never set. The keyboard's pipes are closed first, which gives it an end of input
    // to leave on before it is killed.
    void TearDown() override
    {
        for (int fd : {keyboard.input, keyboard.output}) {
            if (fd >= 0)
                ::close(fd);
        }
        if (keyboard.pid > 0 && !waitExit(keyboard.pid, 2s)) {
            ::kill(keyboard.pid, SIGKILL);
            ::waitpid(keyboard.pid, nullptr, 0);
        }
        // KWin ends XWayland and removes its X socket; the session's end
        // kills what is left of it.
        if (kwinPid > 0) {
            ::kill(kwinPid, SIGTERM);
            if (!waitExit(kwinPid, 5s)) {
                ::kill(kwinPid, SIGKILL);
                ::waitpid(kwinPid, nullptr, 0);
            }
        }
    }

    // What every child here is started with, KWin included; KWin itself gets an empty DISPLAY, as
    // the number is known only once it runs. The bus address is passed on by name so that the
    // children meet on the same private bus as this process.
    std::vector<std::string> environment(const std::vector<std::string>& extra)
    {
        std::vector<std::string> env = session.baseEnvironment();
        env.insert(
            env.end(),
            {"XDG_CURRENT_DESKTOP=KDE",
             "WAYLAND_DISPLAY=wayland-kwin",
             "DISPLAY=" + display,
             "XDG_CONFIG_HOME=" + dir.file("config"),
             "DBUS_SESSION_BUS_ADDRESS=" + qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString()});
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    // The log is truncated on opening, so two processes of one test need different names, as
    // program.log and second.log have. The child has its own copy of the descriptor, so this one
    // is closed straight away.
    pid_t spawnLogged(const std::vector<std::string>& args, const std::vector<std::string>& extra,
                      const std::string& log)
    {
        const int fd = ::open(dir.file(log).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const Child child = session.spawn(args, environment(extra), false, false, fd);
        ::close(fd);
        return child.pid;
    }

    // The keyboard's next line; empty after the limit.
    std::string answer(std::chrono::milliseconds limit)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        pollfd wait{keyboard.output, POLLIN, 0};
        char c = 0;
        // Polls in slices of 50 ms, so the limit is overrun by little more than one slice.
        while (std::chrono::steady_clock::now() < deadline) {
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            // One byte at a time, so nothing after the newline is taken and no buffer has to live
            // between calls. End of input or an error gives the same empty string as a timeout,
            // and an unfinished line is dropped.
            if (::read(keyboard.output, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return {};
    }

    // Presses a chord of keysyms (hexadecimal), released in reverse.
    bool press(const std::string& chord)
    {
        // One line out, one line back: "ffe3 66" is Control and f, answered by "ok". Waiting for
        // the answer keeps the chords in order.
        const std::string line = chord + "\n";
        return ::write(keyboard.input, line.data(), line.size()) == static_cast<ssize_t>(line.size())
               && answer(5s) == "ok";
    }

    // The resource class of KWin's active window and whether any window of
    // it is minimised, through a script KWin runs and logs.
    std::string activeWindow()
    {
        // The log keeps the output of all earlier probes, so each call needs a marker of its own.
        // The space printed after it keeps "probe1" from matching "probe12".
        const std::string marker = "probe" + std::to_string(++probes);
        // The script prints a line such as "probe3 xterm". If a window of the same process is
        // minimised, " minimised" follows, which makes the exact comparison in activeIs() fail.
        const std::string script = dir.file(marker + ".js");
        std::ofstream(script)
            << "const a = workspace.activeClient;\n"
            << "let m = false;\n"
            << "for (const c of workspace.clientList()) if (a && c.pid === a.pid && c.minimized) m = "
               "true;\n"
            << "print('" << marker << " ' + (a ? a.resourceClass : 'none') + (m ? ' minimised' : ''));\n";
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusMessage load = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
                                                           QStringLiteral("/Scripting"),
                                                           QStringLiteral("org.kde.kwin.Scripting"),
                                                           QStringLiteral("loadScript"));
        load << QString::fromStdString(script) << QString::fromStdString(marker);
        const QDBusMessage id = bus.call(load, QDBus::Block, 5000);
        // loadScript answers with a number, which is also the script's object path: 4 gives "/4".
        // Without one there is nothing to run, and the empty result lets a polling caller try
        // again.
        if (id.type() == QDBusMessage::ErrorMessage || id.arguments().isEmpty())
            return {};
        bus.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
                                           QStringLiteral("/%1").arg(id.arguments().constFirst().toInt()),
                                           QStringLiteral("org.kde.kwin.Script"),
                                           QStringLiteral("run")),
            QDBus::Block,
            5000);
        std::string found;
        // The output reaches the log in its own time, after the call to run. If it does not come,
        // the result stays empty and the script is still unloaded below.
        waitFor(3s, [&] {
            const std::string log = readFile(dir.file("kwin.log"));
            const auto at = log.find("js: " + marker + ' ');
            if (at == std::string::npos)
                return false;
            // Skips the 4 characters of "js: ", the marker and the space after it: for "js: probe3
            // xterm" that is 6 + 5 = 11, where "xterm" begins.
            const auto begin = at + marker.size() + 5;
            found = log.substr(begin, log.find('\n', begin) - begin);
            return true;
        });
        // Probes run many times while a test waits, so each takes its script out of KWin again.
        QDBusMessage unload = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
                                                             QStringLiteral("/Scripting"),
                                                             QStringLiteral("org.kde.kwin.Scripting"),
                                                             QStringLiteral("unloadScript"));
        unload << QString::fromStdString(marker);
        bus.call(unload, QDBus::Block, 5000);
        return found;
    }

    // Every try is a whole probe with a script of its own, not a cheap look at a variable.
    bool activeIs(const std::string& resourceClass, std::chrono::milliseconds limit = 20s)
    {
        return waitFor(limit, [&] { return activeWindow() == resourceClass; });
    }

    // Unlike spawnLogged() it keeps no log; with pipeOut the caller can read the child's output
    // from the returned Child.
    Child start(const std::vector<std::string>& args, const std::vector<std::string>& extra,
                bool pipeOut = false)
    {
        return session.spawn(args, environment(extra), false, pipeOut);
    }

    // Call it once the target has the focus, so that the target is the window active just before
    // the program. An ASSERT leaves only this function, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void startProgram()
    {
        spawnLogged({kProgram}, {"QT_QPA_PLATFORM=wayland"}, "program.log");
        ASSERT_TRUE(activeIs("nikoriba")) << "the program did not get the focus: " << activeWindow();
        // KWin calls a window active a little before the keyboard follows;
        // keys sent at once may still reach the window before.
        std::this_thread::sleep_for(1s);
    }

    // Ctrl+F, the reading, Enter in the program's find bar; the time of
    // the Enter.
    std::chrono::steady_clock::time_point copyFromFindBar()
    {
        // Keysyms: ffe3 is the left Control key, 66 is f, 6b 61 6f spell "kao" and ff0d is Enter.
        // These are EXPECTs because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(press("ffe3 66"));
        for (const char* key : {"6b", "61", "6f"})
            EXPECT_TRUE(press(key));
        // The result list fills as the query is typed.
        std::this_thread::sleep_for(300ms);
        // Taken before the key is sent, so the time measured includes the keyboard's own round
        // trip.
        const auto enter = std::chrono::steady_clock::now();
        EXPECT_TRUE(press("ff0d"));
        return enter;
    }

    // Must stay above session, which is built from its path; members go in reverse order, so the
    // session ends before its folder does.
    TempDir dir;
    SwaySession session{dir.path()};
    pid_t kwinPid = -1;
    std::string display;
    Child keyboard;
    int probes = 0;
};

// Only the paste test runs once per target; tests on the base fixture run once.
class KWinPasteInto : public KWinPaste, public testing::WithParamInterface<PasteCase>
{};

// The order is the point: the target gets the focus, the program takes it, and after Enter the
// face has to arrive in the target without anything here activating it.
TEST_P(KWinPasteInto, TargetThatHadTheFocusGetsTheFace)
{
    const Target target = GetParam().target;
    const std::string got = dir.file("got");
    Child zenity;
    std::string resourceClass;
    switch (target) {
    case Target::QtField:
        start({kField, "paste-target", got}, {"QT_QPA_PLATFORM=wayland"});
        resourceClass = "paste-target";
        break;
    case Target::GtkField:
        // The output is piped because zenity prints the entry's text there when OK is chosen.
        zenity = start({"zenity", "--entry", "--text=face"}, {"GDK_BACKEND=wayland"}, true);
        resourceClass = "zenity";
        break;
    case Target::Konsole:
        // With --nofork konsole stays in the process started here.
        start({"konsole", "--nofork", "-e", dir.file("grab.sh")}, {"QT_QPA_PLATFORM=wayland"});
        resourceClass = "org.kde.konsole";
        break;
    case Target::XTerm:
        // Has no Wayland setting: it finds XWayland through the DISPLAY that environment() passes.
        start({"xterm", "-e", dir.file("grab.sh")}, {});
        resourceClass = "xterm";
        break;
    }
    ASSERT_TRUE(activeIs(resourceClass)) << resourceClass << " did not get the focus: " << activeWindow();
    ASSERT_NO_FATAL_FAILURE(startProgram());

    const auto enter = copyFromFindBar();
    if (target == Target::GtkField) {
        // OK prints the entry's text; the paste is given time to land.
        ASSERT_TRUE(activeIs(resourceClass, 5s));
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(press("ff0d"));
        // zenity ends its output with a newline, which is part of the comparison.
        EXPECT_EQ(outputOf({zenity.pid, zenity.output}), kFace + "\n");
        return;
    }
    // The terminals' file appears only when all 11 bytes have come, since grab.sh renames it into
    // place.
    const bool pasted = waitFor(10s, [&] { return readFile(got) == kFace; });
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - enter);
    // ms was taken before this line, so the probe for the message does not count in it. The time
    // is printed, not judged.
    EXPECT_TRUE(pasted) << "the target got \"" << readFile(got) << "\" active: " << activeWindow();
    std::cout << "Enter to the face in " << GetParam().name << ": " << ms.count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Targets, KWinPasteInto,
                         testing::Values(PasteCase{"QtField", Target::QtField},
                                         PasteCase{"GtkField", Target::GtkField},
                                         PasteCase{"Konsole", Target::Konsole},
                                         PasteCase{"XWaylandXTerm", Target::XTerm}),
                         [](const testing::TestParamInfo<PasteCase>& param) { return param.param.name; });

TEST_F(KWinPaste, StartWithoutATokenSummonsTheWindowAfterAPaste)
{
    const std::string got = dir.file("got");
    start({kField, "paste-target", got}, {"QT_QPA_PLATFORM=wayland"});
    ASSERT_TRUE(activeIs("paste-target"));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    copyFromFindBar();
    ASSERT_TRUE(waitFor(10s, [&] { return readFile(got) == kFace; })) << readFile(got);
    // Without this the later check would prove nothing: the program's window has to be in the
    // background before the second start.
    ASSERT_EQ(activeWindow(), "paste-target");

    // The second start as a desktop shortcut makes it: no token.
    const pid_t second
        = spawnLogged({kProgram}, {"QT_QPA_PLATFORM=wayland", "XDG_ACTIVATION_TOKEN="}, "second.log");
    int status = -1;
    // The second process must end by itself, with 0, while the window that comes forward is the
    // one already running.
    ASSERT_TRUE(waitExit(second, 10s, &status)) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir.file("second.log"));
    EXPECT_TRUE(activeIs("nikoriba", 5s)) << "the window was not summoned: " << activeWindow();

    // And it pastes again: Enter copies the find bar's face once more.
    ASSERT_TRUE(press("ff0d"));
    // The field still holds the first face, so a second paste makes two in a row; a single one
    // would mean that nothing new came.
    EXPECT_TRUE(waitFor(10s, [&] { return readFile(got) == kFace + kFace; })) << readFile(got);
}

} // namespace

// A main of its own because Qt's D-Bus calls need an application object. The home comes first, so
// it is in place before Qt starts and outlives it.
int main(int argc, char** argv)
{
    const OwnHome home;
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
