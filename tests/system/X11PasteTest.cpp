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

    // Starts a target window and gives it the focus; its window id.
    std::string startTarget(const std::vector<std::string>& args, const std::string& name)
    {
        targets.push_back(startChild(args, env, {}, false));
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

    std::string focused()
    {
        const std::string found = xdotool({"getwindowfocus", "-f"});
        return found.substr(0, found.find('\n'));
    }

    // The program runs with the target known to it: started, then
    // summoned by a second start while the target has the focus.
    void startAndSummon(const std::string& target)
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(focus(target)) << "the target did not get the focus";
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
    std::string receivedWithin(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            text = std::filesystem::exists(received) ? readBytes(received) : std::string();
            if (text == kFaceUtf8)
                break;
            std::this_thread::sleep_for(20ms);
        }
        return text;
    }

    // Starts openbox, a window manager keeping _NET_ACTIVE_WINDOW, and waits
    // until it manages the screen.
    bool startWindowManager()
    {
        targets.push_back(startChild({"openbox"}, env, {}, false));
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
    // Byte by byte, no line end needed; the file moved into place whole.
    const std::string shell = "stty -icanon -echo; head -c " + std::to_string(kFaceUtf8.size()) + " > '"
                              + received + ".part' && mv '" + received + ".part' '" + received + "'";
    const std::string target = startTarget(GetParam().command(shell), GetParam().title);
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

} // namespace
