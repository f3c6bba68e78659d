// The desktop's shortcut, pressed through a stand-in GlobalShortcuts portal
// on a session bus of the test's own, brings the real program's window
// forward under openbox on a virtual X display.
#include "tests/system/XvfbProgramTest.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kTarget = PASTE_TARGET_BINARY;
const std::string kFakePortal = FAKE_SHORTCUT_PORTAL;
const std::string kBusConfig = PRIVATE_BUS_CONFIG;
// kFace as the clipboard's UTF8_STRING holds it.
const std::string kFaceUtf8 = "(・ソ・)";

// The first line a child prints, waiting up to the limit.
std::string firstLine(const Process& child, std::chrono::milliseconds limit)
{
    // Reads a byte at a time so nothing after the newline is taken from the pipe. If the child
    // closes its output or the limit passes first, the caller gets whatever had arrived, perhaps
    // an empty string.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd wait{child.output, POLLIN, 0};
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // The 100 ms slices let the loop look at the deadline again while the child is silent. A
        // hang-up must go on to the read, whose end-of-file result ends the loop.
        if (::poll(&wait, 1, 100) <= 0 || !(wait.revents & (POLLIN | POLLHUP)))
            continue;
        char c = 0;
        if (::read(child.output, &c, 1) != 1)
            break;
        line += c;
    }
    return line.substr(0, line.find('\n'));
}

class X11ShortcutSummon : public XvfbProgramTest
{
protected:
    void SetUp() override
    {
        // A skip or failed assertion in the base SetUp returns from that function alone, so its
        // outcome has to be checked before going on without a display.
        XvfbProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* tool : {"openbox", "xprop", "dbus-daemon", "dbus-send"}) {
            if (findInPath(tool).empty())
                GTEST_SKIP() << tool << " is not installed (the test command installs it)";
        }
        // The configuration starts no service by name: the desktop's real
        // portal would take the name the stand-in serves.
        const std::string bus = dir.file("bus");
        children.push_back(startChild({"dbus-daemon",
                                       "--config-file=" + kBusConfig,
                                       "--nofork",
                                       "--nopidfile",
                                       "--address=unix:path=" + bus},
                                      env,
                                      {},
                                      false));
        // The socket's path appears once the daemon has bound it; clients started earlier could
        // find nothing to connect to.
        ASSERT_TRUE(waitFor(10s, [&] { return ::access(bus.c_str(), F_OK) == 0; })) << "no session bus";
        // Children receive the environment as it is when they start, so these variables must be
        // set before the portal, openbox and the program are launched.
        setVariable("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus);
        // KDE's way: the shortcut goes through the portal.
        setVariable("XDG_CURRENT_DESKTOP", "KDE");
        setVariable("XDG_SESSION_TYPE", "x11");
        setVariable("SWAYSOCK", "");

        children.push_back(startChild({kFakePortal, "--backend", "kde527", "--log", portalLog}, env));
        // This child's output is kept, unlike the other servers', because its "ready" line is the
        // signal to go on.
        ASSERT_EQ(firstLine(children.back(), 10s), "ready") << "the stand-in portal did not start";

        children.push_back(startChild({"openbox"}, env, {}, false));
        // The root window carries this property once a window manager is running. Until then xprop
        // prints no "window id".
        ASSERT_TRUE(waitFor(30s, [&] {
            return runChild({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env).find("window id")
                   != std::string::npos;
        })) << "openbox did not start";
    }

    void TearDown() override
    {
        // These clients end before the base TearDown stops the X server they use. Waiting after
        // the kill reaps the process, and its pipe end is closed here too.
        for (Process& child : children) {
            if (child.pid <= 0)
                continue;
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, nullptr, 0);
            if (child.output >= 0)
                ::close(child.output);
        }
        XvfbProgramTest::TearDown();
    }

    // The window openbox has as the active one, 0 for none.
    unsigned long activeWindow()
    {
        // xprop prints the window in hexadecimal after a '#': "window id # 0x1400003" gives
        // 20971523.
        const std::string property = runChild({"xprop", "-root", "_NET_ACTIVE_WINDOW"}, env);
        const auto hash = property.find('#');
        return hash == std::string::npos ? 0 : std::strtoul(property.c_str() + hash + 1, nullptr, 16);
    }

    bool becomesActive(const std::string& window, std::chrono::milliseconds limit)
    {
        // xdotool prints window ids in decimal, so both sides are compared as numbers. The string
        // must hold a number, since stoul throws on an empty one.
        return waitFor(limit, [&] { return activeWindow() == std::stoul(window); });
    }

    int windowHeight()
    {
        // Asks for the size afresh; the inherited height keeps the value measured when the program
        // started.
        const std::string shell = xdotool({"getwindowgeometry", "--shell", windowId});
        const auto at = shell.find("HEIGHT=");
        return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + 7);
    }

    bool fileHas(const std::string& file, const std::string& text)
    {
        // A missing file counts as not having the text, so this can be polled before the writer
        // has created its log.
        return std::filesystem::exists(file) && readBytes(file).find(text) != std::string::npos;
    }

    // Helpers in the order they were started. The program itself is held by the base class, which
    // ends it.
    std::vector<Process> children;
    std::string portalLog = dir.file("portal-calls");
};

TEST_F(X11ShortcutSummon, ThePortalsKeyBringsTheWindowForwardWithTheFindBarEmptied)
{
    // A shortcut bound in an earlier run: this start opens its session again.
    const std::string state = dir.file("home/state/nikoriba");
    std::filesystem::create_directories(state);
    ::chmod(state.c_str(), 0700);
    // Must be in place before the program starts, inside the state folder that XDG_STATE_HOME
    // points to.
    writeBytes(state + "/global-shortcut", "# nikoriba global shortcut 1\nCTRL+ALT+k\n");

    // Set before startProgram, which chooses by it whether to redirect standard error to a file.
    programLog = dir.file("program.log");
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(becomesActive(windowId, 10s)) << "the window was not active at its start";
    // The find bar open with a query that finds nothing.
    xdotool({"key", "ctrl+f"});
    // The window growing beyond its starting height shows that the bar is open; typing sooner
    // could send the query elsewhere.
    ASSERT_TRUE(waitFor(5s, [&] { return windowHeight() > height; })) << "the find bar did not open";
    xdotool({"type", "--delay", "20", "zzz"});

    // The press further down needs a session to reach, so the test waits for the program to report
    // it on standard error.
    ASSERT_TRUE(waitFor(10s, [&] { return fileHas(programLog, "shortcut back:"); }))
        << "the program did not open its shortcut's session again:\n"
        << readBytes(portalLog) << readBytes(programLog);
    ASSERT_TRUE(fileHas(portalLog, "CreateSession token=nikoriba_shortcuts summon[")) << readBytes(portalLog);

    children.push_back(startChild({kTarget, dir.file("received")}, env, {}, false));
    const std::string found = xdotool({"search", "--sync", "--onlyvisible", "--name", "paste-target"});
    const std::string target = found.substr(0, found.find('\n'));
    ASSERT_FALSE(target.empty()) << "the other window did not appear";
    // Takes the focus away from the program. Without this its window would still be active and the
    // check after the press would pass with no summons at all.
    xdotool({"windowactivate", target});
    ASSERT_TRUE(becomesActive(target, 5s)) << "the other window did not take the focus";

    // With --print-reply the command waits for the answer and prints "method return" on success.
    // An error reply leaves that text out, so a failed press is told apart from a window that did
    // not react.
    const std::string pressed = runChild({"dbus-send",
                                          "--session",
                                          "--print-reply",
                                          "--dest=org.freedesktop.portal.Desktop",
                                          "/org/freedesktop/portal/desktop",
                                          "org.freedesktop.portal.GlobalShortcuts.TestPress",
                                          "string:summon"},
                                         env);
    ASSERT_NE(pressed.find("method return"), std::string::npos) << "the press was not sent";

    // An expectation, not an assertion, so the find bar is still tried and reported when the
    // window stays behind.
    EXPECT_TRUE(becomesActive(windowId, 5s))
        << "the active window is " << activeWindow() << ", not the program's " << windowId;
    // The summons empties the bar's field and gives it the input: the
    // reading typed now finds the face, and Enter copies it.
    xdotool({"type", "--delay", "20", "kao"});
    // Gives the program time to take in the typed keys before Enter. "kao" is the collection's one
    // reading; had "zzz" stayed in the field, it would hold "zzzkao" and match nothing.
    std::this_thread::sleep_for(200ms);
    xdotool({"key", "Return"});
    // Polled because the copy happens in another process after the key is sent. The comparison is
    // exact: 11 bytes in UTF-8, against 8 for the same face in Shift_JIS.
    EXPECT_TRUE(waitFor(5s, [&] { return paste("UTF8_STRING") == kFaceUtf8; }))
        << "the find bar copied \"" << paste("UTF8_STRING") << "\"";
}

} // namespace
