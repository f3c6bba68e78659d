// Paste after a copy on a virtual X display without a window manager: a
// window with a text field, xterm and lxterminal get the face the find bar
// copies, with the key each pastes by.
#include "tests/system/XvfbProgramTest.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kTarget = PASTE_TARGET_BINARY;
// kFace as the targets receive it.
const std::string kFaceUtf8 = "(・ソ・)";

class X11PasteTest : public XvfbProgramTest
{
protected:
    void SetUp() override
    {
        XvfbProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        received = dir.file("received");
    }

    void TearDown() override
    {
        for (Process& child : targets) {
            if (child.pid <= 0)
                continue;
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, nullptr, 0);
        }
        XvfbProgramTest::TearDown();
    }

    void storePasteAfterCopy(bool on)
    {
        std::string settings = readBytes(dir.file("config/Kirinoha.conf"));
        settings += on ? "PasteAfterCopy=1\r\n" : "PasteAfterCopy=0\r\n";
        writeBytes(dir.file("config/Kirinoha.conf"), settings);
    }

    // Starts a target window and gives it the focus; its window id. With
    // keepOutput, its standard output is targets.back().output.
    std::string startTarget(const std::vector<std::string>& args, const std::string& name,
                            bool keepOutput = false)
    {
        targets.push_back(startChild(args, env, {}, keepOutput));
        if (targets.back().pid <= 0)
            return {};
        const std::string found = xdotool({"search", "--sync", "--onlyvisible", "--name", name});
        const std::string window = found.substr(0, found.find('\n'));
        if (!window.empty())
            focus(window);
        return window;
    }

    // Gives the window the focus and waits until it has it.
    bool focus(const std::string& window)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            xdotool({managed ? "windowactivate" : "windowfocus", window});
            if (focused() == window)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The window holding the input; under a window manager the client
    // window, not the child a GTK window gives the input to.
    std::string focused()
    {
        const std::string found = managed ? xdotool({"getwindowfocus"}) : xdotool({"getwindowfocus", "-f"});
        return found.substr(0, found.find('\n'));
    }

    // The program runs with the target known to it: started, then
    // summoned by a second start while the target has the focus.
    void startAndSummon(const std::string& target)
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(focus(target)) << "the target did not get the focus";
        ASSERT_NO_FATAL_FAILURE(summon());
    }

    // A second start, which ends and leaves the program's window with the
    // focus.
    void summon()
    {
        Process second = startChild({kProgram}, env);
        int status = -1;
        ASSERT_TRUE(waitExit(second.pid, 10s, &status)) << "the second start did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (focused() != windowId && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(focused(), windowId) << "the summons did not give the program the focus";
    }

    // Ctrl+F, the reading, Enter: the find bar copies its first face.
    void copyFromFindBar()
    {
        xdotool({"key", "--window", windowId, "ctrl+f"});
        xdotool({"type", "--delay", "20", "kao"});
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // The result list fills as the query is typed.
        std::this_thread::sleep_for(200ms);
        xdotool({"key", "Return"});
        while (paste("UTF8_STRING") != kFaceUtf8 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(paste("UTF8_STRING"), kFaceUtf8) << "the find bar copied nothing";
    }

    // What the target wrote, once it holds the face or the time is up.
    std::string receivedWithin(std::chrono::milliseconds limit) { return receivedIn(received, limit); }
    std::string receivedIn(const std::string& file, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            text = std::filesystem::exists(file) ? readBytes(file) : std::string();
            if (text == kFaceUtf8)
                break;
            std::this_thread::sleep_for(20ms);
        }
        return text;
    }

    // Starts a window manager keeping _NET_ACTIVE_WINDOW (openbox unless
    // told), and waits until it manages the screen.
    bool startWindowManager(const std::vector<std::string>& command = {"openbox"})
    {
        // A session bus of its own: xfwm4 reads its settings through
        // xfconfd, which only a bus starts, and no bus may be launched
        // for it where dbus-x11 is missing.
        const std::string bus = dir.file("wm-bus");
        targets.push_back(
            startChild({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus},
                       env,
                       {},
                       false));
        for (int i = 0; i < 250 && ::access(bus.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(20ms);
        std::vector<std::string> managerEnv = env;
        managerEnv.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus);
        targets.push_back(startChild(command, managerEnv, {}, false));
        // Polled: a busy machine may take a while to start it.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (runChild({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env).find("window id")
                != std::string::npos)
                return managed = true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::string received;
    std::vector<Process> targets;
    bool managed = false;
};

TEST_F(X11PasteTest, TheTextFieldGetsTheFaceByCtrlV)
{
    storePasteAfterCopy(true);
    const std::string target = startTarget({kTarget, received}, "paste-target");
    ASSERT_FALSE(target.empty()) << "the target window did not appear";
    ASSERT_NO_FATAL_FAILURE(startAndSummon(target));
    ASSERT_NO_FATAL_FAILURE(copyFromFindBar());
    EXPECT_EQ(receivedWithin(5s), kFaceUtf8);
    EXPECT_EQ(focused(), target);
    EXPECT_EQ(paste("UTF8_STRING"), kFaceUtf8) << "the face left the clipboard";
    EXPECT_EQ(paste("text/plain;charset=Shift_JIS"), kFace);
}

TEST_F(X11PasteTest, UnderAWindowManagerTheTargetIsActivatedAndOursMinimised)
{
    for (const char* tool : {"openbox", "xprop"})
        if (findInPath(tool).empty())
            GTEST_SKIP() << tool << " is not installed (the test command installs it)";
    storePasteAfterCopy(true);
    ASSERT_TRUE(startWindowManager()) << "openbox did not start";
    const std::string target = startTarget({kTarget, received}, "paste-target");
    ASSERT_FALSE(target.empty()) << "the target window did not appear";
    ASSERT_NO_FATAL_FAILURE(startAndSummon(target));
    ASSERT_NO_FATAL_FAILURE(copyFromFindBar());
    EXPECT_EQ(receivedWithin(5s), kFaceUtf8);
    EXPECT_NE(runChild({"xprop", "-root", "_NET_ACTIVE_WINDOW"}, env)
                  .find(runChild({"printf", "%#x", target}, env)),
              std::string::npos);
    EXPECT_NE(runChild({"xprop", "-id", windowId, "WM_STATE"}, env).find("Iconic"), std::string::npos);
    EXPECT_EQ(paste("UTF8_STRING"), kFaceUtf8) << "the face left the clipboard";
}

// Summoned again while its own window has the focus: the window the user
// came from before stays the one pasted into.
class X11SummonedAgainTest : public X11PasteTest, public testing::WithParamInterface<bool>
{};

TEST_P(X11SummonedAgainTest, TheWindowBeforeOursGetsTheFace)
{
    const bool underWindowManager = GetParam();
    if (underWindowManager) {
        for (const char* tool : {"openbox", "xprop"})
            if (findInPath(tool).empty())
                GTEST_SKIP() << tool << " is not installed (the test command installs it)";
        ASSERT_TRUE(startWindowManager()) << "openbox did not start";
    }
    storePasteAfterCopy(true);
    const std::string target = startTarget({kTarget, received}, "paste-target");
    ASSERT_FALSE(target.empty()) << "the target window did not appear";
    ASSERT_NO_FATAL_FAILURE(startAndSummon(target));
    ASSERT_NO_FATAL_FAILURE(summon());
    ASSERT_NO_FATAL_FAILURE(copyFromFindBar());
    EXPECT_EQ(receivedWithin(5s), kFaceUtf8);
    EXPECT_TRUE(waitFor(5s, [&] { return focused() == target; })) << "the focus is on " << focused();
    EXPECT_TRUE(xdotool({"search", "--onlyvisible", "--name", "情報"}).empty())
        << "the copy-only message came up";
}

INSTANTIATE_TEST_SUITE_P(Sessions, X11SummonedAgainTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& test) {
                             return std::string(test.param ? "Openbox" : "NoWindowManager");
                         });

TEST_F(X11PasteTest, OffNothingIsTyped)
{
    storePasteAfterCopy(false);
    const std::string target = startTarget({kTarget, received}, "paste-target");
    ASSERT_FALSE(target.empty()) << "the target window did not appear";
    ASSERT_NO_FATAL_FAILURE(startAndSummon(target));
    ASSERT_NO_FATAL_FAILURE(copyFromFindBar());
    // Longer than a paste takes: the sender gives the focus a second.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(std::filesystem::exists(received)) << readBytes(received);
    EXPECT_EQ(focused(), windowId);
}

// A shell command that writes what the terminal is given, byte by byte
// with no line end needed, to the file; moved into place whole.
std::string readIntoFile(const std::string& file)
{
    return "stty -icanon -echo; head -c " + std::to_string(kFaceUtf8.size()) + " > '" + file
           + ".part' && mv '" + file + ".part' '" + file + "'";
}

struct Terminal {
    const char* name;
    friend void PrintTo(const Terminal& t, std::ostream* os) { *os << t.name; }
    // The terminal's command line running the shell command given.
    std::vector<std::string> (*command)(const std::string& shell);
    const char* title;
};

class X11TerminalPasteTest : public X11PasteTest, public testing::WithParamInterface<Terminal>
{};

TEST_P(X11TerminalPasteTest, TheTerminalGetsTheFace)
{
    if (findInPath(GetParam().name).empty())
        GTEST_SKIP() << GetParam().name << " is not installed (the test command installs it)";
    storePasteAfterCopy(true);
    const std::string target = startTarget(GetParam().command(readIntoFile(received)), GetParam().title);
    ASSERT_FALSE(target.empty()) << GetParam().name << " did not open a window";
    ASSERT_NO_FATAL_FAILURE(startAndSummon(target));
    ASSERT_NO_FATAL_FAILURE(copyFromFindBar());
    EXPECT_EQ(receivedWithin(10s), kFaceUtf8);
    EXPECT_EQ(paste("UTF8_STRING"), kFaceUtf8) << "the face left the clipboard";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, X11TerminalPasteTest,
    testing::Values(
        // Shift+Insert, from PRIMARY.
        Terminal{"xterm",
                 [](const std::string& shell) {
                     return std::vector<std::string>{"xterm", "-T", "paste-xterm", "-e", "sh", "-c", shell};
                 },
                 "paste-xterm"},
        // Ctrl+Shift+V, from the clipboard.
        Terminal{
            "lxterminal",
            [](const std::string& shell) {
                return std::vector<std::string>{
                    "lxterminal", "--no-remote", "-t", "paste-lxterminal", "-e", "sh -c \"" + shell + "\""};
            },
            "paste-lxterminal"}),
    [](const testing::TestParamInfo<Terminal>& test) { return std::string(test.param.name); });

// Window managers of X11 desktops, each keeping _NET_ACTIVE_WINDOW and
// preventing focus stealing its own way.
struct WindowManager {
    const char* name;
    std::vector<std::string> command;
    // How the active window is made none: the input on the root window,
    // else every window minimised (xfwm4 activates none then).
    bool focusRoot;
};

void PrintTo(const WindowManager& manager, std::ostream* out)
{
    *out << manager.name;
}

const WindowManager kManagers[] = {
    {"xfwm4", {"xfwm4", "--compositor=off"}, false},
    {"metacity", {"metacity", "--compositor=none", "--sm-disable"}, true},
};

// An xterm that stays open once the shell command has run.
std::vector<std::string> xtermRunning(const std::string& shell)
{
    return {"xterm", "-T", "paste-xterm", "-e", "sh", "-c", shell + "; sleep 600"};
}

// Paste after copy under a desktop's window manager, the paste reasons
// logged to a file.
class X11DesktopTest : public X11PasteTest
{
protected:
    void startDesktop(const WindowManager& manager)
    {
        for (const std::string& tool :
             {manager.command.front(), std::string("xprop"), std::string("xwininfo")})
            if (findInPath(tool).empty())
                GTEST_SKIP() << tool << " is not installed (the test command installs it)";
        storePasteAfterCopy(true);
        setVariable("QT_LOGGING_RULES", "nikoriba.paste.debug=true");
        // GTK looks for the accessibility bus, which nothing here starts.
        setVariable("NO_AT_BRIDGE", "1");
        programLog = dir.file("program.log");
        ASSERT_TRUE(startWindowManager(manager.command)) << manager.name << " did not start";
    }

    std::string activeWindow()
    {
        const std::string found = xdotool({"getactivewindow"});
        return found.substr(0, found.find('\n'));
    }

    // Brings our window forward as a task bar or Alt+Tab does, not by a start.
    void activateOurs()
    {
        EXPECT_TRUE(waitFor(5s, [&] {
            xdotool({"windowactivate", windowId});
            return focused() == windowId;
        })) << "our window did not get the focus";
    }

    // A second start: our window comes back, active, with the input.
    void expectSecondStartSummons()
    {
        const Process second = startChild({kProgram}, env, {}, false);
        ::close(second.output);
        int status = -1;
        if (!waitExit(second.pid, 10s, &status)) {
            ::kill(second.pid, SIGKILL);
            ::waitpid(second.pid, nullptr, 0);
            FAIL() << "the second start did not end";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(waitFor(5s, [&] { return focused() == windowId && activeWindow() == windowId; }))
            << "the second start did not bring the window back; active " << activeWindow() << ", focus "
            << focused();
        EXPECT_NE(runChild({"xprop", "-id", windowId, "WM_STATE"}, env).find("Normal"), std::string::npos);
    }

    // No window active, as when a Wayland window has the focus under
    // XWayland.
    void focusNothing(const WindowManager& manager, const std::string& active)
    {
        const std::string info = runChild({"xwininfo", "-root"}, env);
        const auto at = info.find("Window id: ");
        ASSERT_NE(at, std::string::npos);
        const std::string root = std::to_string(std::stoul(info.substr(at + 11), nullptr, 16));
        const auto none = [&] {
            return runChild({"xprop", "-root", "_NET_ACTIVE_WINDOW"}, env).find("# 0x0") != std::string::npos;
        };
        if (manager.focusRoot)
            xdotool({"windowfocus", root});
        else {
            // Ours first, lest it be activated in the target's place.
            xdotool({"windowminimize", windowId});
            xdotool({"windowminimize", active});
        }
        ASSERT_TRUE(waitFor(5s, none)) << runChild({"xprop", "-root", "_NET_ACTIVE_WINDOW"}, env);
    }

    std::string log() { return std::filesystem::exists(programLog) ? readBytes(programLog) : std::string(); }
};

enum class TargetKind { QtField, GtkField, Terminal };

class X11DesktopPasteInto : public X11DesktopTest,
                            public testing::WithParamInterface<std::tuple<WindowManager, TargetKind>>
{};

TEST_P(X11DesktopPasteInto, TheTargetGetsTheFaceAndASecondStartSummonsTheWindowAfterIt)
{
    const auto& [manager, kind] = GetParam();
    ASSERT_NO_FATAL_FAILURE(startDesktop(manager));
    if (IsSkipped())
        return;
    if (kind == TargetKind::GtkField && findInPath("zenity").empty())
        GTEST_SKIP() << "zenity is not installed (the test command installs it)";
    std::string target;
    switch (kind) {
    case TargetKind::QtField:
        target = startTarget({kTarget, received}, "paste-target");
        break;
    case TargetKind::GtkField:
        // OK prints the entry's text.
        target = startTarget({"zenity", "--entry", "--title=paste-gtk", "--text=face"}, "paste-gtk", true);
        break;
    case TargetKind::Terminal:
        target = startTarget(xtermRunning(readIntoFile(received)), "paste-xterm");
        break;
    }
    ASSERT_FALSE(target.empty()) << "the target window did not appear";
    ASSERT_NO_FATAL_FAILURE(startAndSummon(target));
    ASSERT_NO_FATAL_FAILURE(copyFromFindBar());
    const auto copyMade = std::chrono::steady_clock::now();
    if (kind != TargetKind::GtkField) {
        EXPECT_EQ(receivedWithin(10s), kFaceUtf8) << log();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - copyMade);
        RecordProperty("paste_ms", static_cast<int>(took.count()));
    }
    EXPECT_TRUE(waitFor(5s, [&] { return focused() == target; })) << log();

    ASSERT_NO_FATAL_FAILURE(expectSecondStartSummons());

    if (kind == TargetKind::GtkField) {
        ASSERT_TRUE(focus(target));
        xdotool({"key", "Return"});
        Process& zenity = targets.back();
        EXPECT_EQ(outputOf(zenity), kFaceUtf8 + "\n") << log();
        zenity.pid = -1;
    }
}

std::string intoName(const testing::TestParamInfo<std::tuple<WindowManager, TargetKind>>& info)
{
    const char* kinds[] = {"QtField", "GtkField", "Terminal"};
    return std::string(std::get<0>(info.param).name) + "_" + kinds[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Managers, X11DesktopPasteInto,
                         testing::Combine(testing::ValuesIn(kManagers),
                                          testing::Values(TargetKind::QtField, TargetKind::GtkField,
                                                          TargetKind::Terminal)),
                         intoName);

class X11DesktopPaste : public X11DesktopTest, public testing::WithParamInterface<WindowManager>
{};

TEST_P(X11DesktopPaste, AWindowActivatedAnotherWayPastesIntoTheWindowThatHadTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(startDesktop(GetParam()));
    if (IsSkipped())
        return;
    const std::string other = dir.file("other");
    const std::string summonedFrom = startTarget({kTarget, received}, "paste-target");
    const std::string typedIn = startTarget(xtermRunning(readIntoFile(other)), "paste-xterm");
    ASSERT_FALSE(summonedFrom.empty() || typedIn.empty()) << "a target window did not appear";
    ASSERT_NO_FATAL_FAILURE(startAndSummon(summonedFrom));
    // The user goes on in the terminal, then comes back by the task bar.
    ASSERT_TRUE(focus(typedIn));
    ASSERT_NO_FATAL_FAILURE(activateOurs());
    ASSERT_NO_FATAL_FAILURE(copyFromFindBar());
    EXPECT_EQ(receivedIn(other, 10s), kFaceUtf8) << log();
    EXPECT_TRUE(waitFor(5s, [&] { return focused() == typedIn; }));
    EXPECT_FALSE(std::filesystem::exists(received))
        << "the window of the summons got " << readBytes(received);
}

std::string managerName(const testing::TestParamInfo<WindowManager>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Managers, X11DesktopPaste, testing::ValuesIn(kManagers), managerName);

// How our window comes forward while no window is active.
enum class Forward { Activation, SecondStart };

class X11DesktopNoFocus : public X11DesktopTest,
                          public testing::WithParamInterface<std::tuple<WindowManager, Forward>>
{};

TEST_P(X11DesktopNoFocus, NothingIsTypedAndTheCopyStaysAlone)
{
    const auto& [manager, forward] = GetParam();
    ASSERT_NO_FATAL_FAILURE(startDesktop(manager));
    if (IsSkipped())
        return;
    const std::string target = startTarget({kTarget, received}, "paste-target");
    ASSERT_FALSE(target.empty()) << "the target window did not appear";
    // The target was known once.
    ASSERT_NO_FATAL_FAILURE(startAndSummon(target));
    ASSERT_TRUE(focus(target));
    ASSERT_NO_FATAL_FAILURE(focusNothing(manager, target));
    if (forward == Forward::Activation) {
        ASSERT_NO_FATAL_FAILURE(activateOurs());
    } else {
        ASSERT_NO_FATAL_FAILURE(expectSecondStartSummons());
    }
    ASSERT_NO_FATAL_FAILURE(copyFromFindBar());
    // The copy-only message, once per run.
    EXPECT_FALSE(xdotool({"search", "--sync", "--onlyvisible", "--name", "情報"}).empty());
    // Longer than a paste takes: the sender gives the focus a second.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(std::filesystem::exists(received)) << "typed: " << readBytes(received);
    EXPECT_NE(log().find("nothing pasted: no window to paste into"), std::string::npos) << log();
    EXPECT_EQ(paste("UTF8_STRING"), kFaceUtf8) << "the face left the clipboard";
}

std::string noFocusName(const testing::TestParamInfo<std::tuple<WindowManager, Forward>>& info)
{
    return std::string(std::get<0>(info.param).name)
           + (std::get<1>(info.param) == Forward::Activation ? "_Activation" : "_SecondStart");
}

INSTANTIATE_TEST_SUITE_P(Managers, X11DesktopNoFocus,
                         testing::Combine(testing::ValuesIn(kManagers),
                                          testing::Values(Forward::Activation, Forward::SecondStart)),
                         noFocusName);

} // namespace
