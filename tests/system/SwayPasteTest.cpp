// Pastes with SwayPasteSender under a headless sway into native Wayland text
// fields (a Qt line edit, GTK 3's entry through zenity), after the focus has
// gone elsewhere; and types nothing when the window has gone.
#include "tests/support/ChildProcess.h"
#include "tests/support/SwaySession.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string kField = PASTE_FIELD;
const std::string kDriver = PASTE_DRIVER;
const std::string kProgram = NIKORIBA_BINARY;
const std::string kFace = "(・ソ・)";
using Child = SwaySession::Child;

struct PasteCase {
    const char* name;
    bool gtk;        // zenity's entry, else the Qt field
    bool terminal;   // the Qt field pastes on Ctrl+Shift+V only
    const char* key; // the driver's name of the key
};

void PrintTo(const PasteCase& c, std::ostream* out)
{
    *out << c.name;
}

class SwayPaste : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"sway", "swaymsg", "wtype", "wl-copy", "zenity"}) {
            if (findInPath(tool).empty())
                GTEST_SKIP() << tool << " is not installed (the test command installs it)";
        }
        if (::access("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so", F_OK) != 0
            && std::getenv("QT_PLUGIN_PATH") == nullptr)
            GTEST_SKIP() << "Qt's Wayland platform is not installed (qt6-wayland)";
        if (const std::string why = session.handOver(); !why.empty())
            GTEST_SKIP() << why;
        fieldProgram = session.reachable(kField);
        driverProgram = session.reachable(kDriver);
        for (const std::string& copy : {fieldProgram, driverProgram}) {
            ASSERT_FALSE(copy.empty()) << "cannot copy the test's programs into " << session.folder;
            ASSERT_EQ(session.cannotRun(copy), "");
        }
        if (const std::string why = session.start("xwayland disable\n", false); !why.empty())
            GTEST_SKIP() << why;
        // A desktop has a keyboard. Without one the seat offers none, and
        // wtype's own comes and goes before a program has bound it.
        keyboard = start({"wtype", "-s", "600000"});
        ASSERT_TRUE(waitFor(5s, [&] {
            return swaymsg({"-t", "get_seats"}).find("\"type\": \"keyboard\"") != std::string::npos;
        })) << "the seat got no keyboard";
        const Child copy = start({"wl-copy", kFace}, {}, false);
        ASSERT_TRUE(copy.pid > 0 && waitExit(copy.pid, 5s)) << "wl-copy did not start its server";
        ASSERT_TRUE(waitFor(5s, [&] { return run({"wl-paste", "--no-newline"}) == kFace; }));
    }

    void TearDown() override
    {
        for (Child* child : {&program, &driver, &target, &other, &keyboard}) {
            if (child->pid > 0) {
                ::kill(child->pid, SIGKILL);
                ::waitpid(child->pid, nullptr, 0);
            }
            for (int fd : {child->input, child->output}) {
                if (fd >= 0)
                    ::close(fd);
            }
        }
        // The session ends sway and what else runs in it.
    }

    // Starts a program as the unprivileged user in the session, with the
    // extra variables given.
    Child start(const std::vector<std::string>& args, const std::vector<std::string>& extra = {},
                bool pipes = true)
    {
        std::vector<std::string> environment = session.environment();
        environment.insert(environment.end(), extra.begin(), extra.end());
        return session.spawn(args, environment, pipes, pipes);
    }

    // Runs a command to its end; what it printed, empty when it failed.
    std::string run(const std::vector<std::string>& args)
    {
        Child child = start(args);
        ::close(child.input);
        return outputOf({child.pid, child.output});
    }
    std::string swaymsg(std::vector<std::string> args)
    {
        args.insert(args.begin(), "swaymsg");
        return run(args);
    }
    // The app id of the focused window, from sway's tree.
    std::string focusedAppId()
    {
        const std::string tree = swaymsg({"-t", "get_tree"});
        const auto focused = tree.find("\"focused\": true");
        if (focused == std::string::npos)
            return {};
        const auto appId = tree.find("\"app_id\": \"", focused);
        const auto next = tree.find("\"focused\":", focused + 1);
        if (appId == std::string::npos || (next != std::string::npos && appId > next))
            return {};
        const auto begin = appId + std::strlen("\"app_id\": \"");
        return tree.substr(begin, tree.find('"', begin) - begin);
    }

    // A Qt field of that app id, writing its text to a file of that name.
    Child startField(const std::string& appId, bool terminal = false)
    {
        std::vector<std::string> command{fieldProgram, appId, dir.file(appId + ".text")};
        if (terminal)
            command.push_back("terminal");
        Child field = start(command, {"QT_QPA_PLATFORM=wayland"});
        EXPECT_TRUE(waitFor(10s, [&] { return focusedAppId() == appId; })) << appId << " did not come up";
        return field;
    }
    // The process id of the focused window, from sway's tree; 0 for none.
    pid_t focusedPid()
    {
        const std::string tree = swaymsg({"-t", "get_tree"});
        const auto focused = tree.find("\"focused\": true");
        if (focused == std::string::npos)
            return 0;
        const auto pid = tree.find("\"pid\": ", focused);
        const auto next = tree.find("\"focused\":", focused + 1);
        if (pid == std::string::npos || (next != std::string::npos && pid > next))
            return 0;
        return std::atoi(tree.c_str() + pid + std::strlen("\"pid\": "));
    }
    std::string fieldText(const std::string& appId) { return readFile(dir.file(appId + ".text")); }

    Child startDriver(const std::vector<std::string>& args = {})
    {
        std::vector<std::string> command{driverProgram};
        command.insert(command.end(), args.begin(), args.end());
        return start(command, {"QT_QPA_PLATFORM=offscreen"});
    }

    // Sends the driver one command; its answer, empty after 10 s without one.
    std::string ask(const std::string& command)
    {
        const std::string line = command + "\n";
        if (::write(driver.input, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return {};
        std::string answer;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        char c = 0;
        pollfd wait{driver.output, POLLIN, 0};
        while (std::chrono::steady_clock::now() < deadline) {
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            if (::read(driver.output, &c, 1) != 1)
                break;
            if (c == '\n')
                return answer;
            answer += c;
        }
        return "no answer to " + command + ": " + answer;
    }

    TempDir dir;
    SwaySession session{dir.path()};
    // The copies the session's user runs.
    std::string fieldProgram;
    std::string driverProgram;
    Child keyboard;
    Child target;
    Child other;
    Child driver;
    Child program;
};

class SwayPasteInto : public SwayPaste, public testing::WithParamInterface<PasteCase>
{};

TEST_P(SwayPasteInto, FieldThatHadTheFocusGetsTheFace)
{
    const PasteCase& c = GetParam();
    other = startField("paste-other");
    const std::string targetId = c.gtk ? "zenity" : "paste-target";
    if (c.gtk) {
        target = start({"zenity", "--entry", "--text=face"}, {"GDK_BACKEND=wayland"});
        ASSERT_TRUE(waitFor(10s, [&] { return focusedAppId() == targetId; })) << "zenity did not come up";
    } else {
        target = startField(targetId, c.terminal);
    }
    driver = startDriver();
    ASSERT_EQ(ask("remember"), "target " + targetId);

    swaymsg({"[app_id=paste-other] focus"});
    ASSERT_EQ(focusedAppId(), "paste-other");
    EXPECT_EQ(ask(std::string("paste ") + c.key), "done");
    EXPECT_EQ(focusedAppId(), targetId);

    if (c.gtk) {
        // OK: zenity prints the entry's text. GTK reads the clipboard after
        // the key, so the paste is given time to land before Return. Return
        // alone would be the keymap's highest key, which GTK 3 ignores.
        std::this_thread::sleep_for(500ms);
        run({"wtype", "-k", "Return", "-k", "Shift_L"});
        ::close(target.input);
        target.input = -1;
        EXPECT_EQ(outputOf({target.pid, target.output}), kFace + "\n");
        target = {};
    } else {
        EXPECT_TRUE(waitFor(5s, [&] { return fieldText(targetId) == kFace; }))
            << "the field holds \"" << fieldText(targetId) << "\"";
    }
    EXPECT_EQ(fieldText("paste-other"), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, SwayPasteInto,
                         testing::Values(PasteCase{"QtCtrlV", false, false, "ctrlv"},
                                         PasteCase{"QtTerminalCtrlShiftV", false, true, "ctrlshiftv"},
                                         PasteCase{"QtShiftInsert", false, false, "shiftinsert"},
                                         PasteCase{"GtkCtrlV", true, false, "ctrlv"},
                                         PasteCase{"GtkShiftInsert", true, false, "shiftinsert"}),
                         [](const testing::TestParamInfo<PasteCase>& param) { return param.param.name; });

TEST_F(SwayPaste, WindowThatHasGoneGetsNothingTyped)
{
    other = startField("paste-other");
    target = startField("paste-target");
    driver = startDriver();
    ASSERT_EQ(ask("remember"), "target paste-target");
    ::kill(target.pid, SIGKILL);
    ::waitpid(target.pid, nullptr, 0);
    target.pid = -1;
    ASSERT_TRUE(waitFor(5s, [&] { return focusedAppId() == "paste-other"; }));

    const std::string answer = ask("paste ctrlv");
    EXPECT_TRUE(answer.starts_with("done ") && answer.find("gone") != std::string::npos) << answer;
    // Whatever had been typed would have reached the window now focused.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(fieldText("paste-other"), "");
}

TEST_F(SwayPaste, FailingWtypeIsReportedAfterTheFocusCameBack)
{
    other = startField("paste-other");
    target = startField("paste-target");
    driver = startDriver({"swaymsg", "false"});
    ASSERT_EQ(ask("remember"), "target paste-target");
    swaymsg({"[app_id=paste-other] focus"});
    const std::string answer = ask("paste ctrlv");
    EXPECT_TRUE(answer.starts_with("done ") && answer.find("false failed") != std::string::npos) << answer;
    EXPECT_EQ(focusedAppId(), "paste-target");
    EXPECT_EQ(fieldText("paste-target"), "");
}

// The real program on Wayland: a key bound to "exec nikoriba" passes no
// activation token, and sway only marks a window that asks without one.
TEST_F(SwayPaste, ASecondStartFocusesTheProgramBeforeAndAfterAPaste)
{
    // A small collection of the program's own, in folders the session's
    // user owns.
    const std::string config = dir.file("config");
    ::mkdir(config.c_str(), 0700);
    writeBytes(config + "/Kirinoha.conf",
               "[Nikoriba]\r\nBunruiFile=" + dir.file("k.bnr") + "\r\nKaoFile=" + dir.file("k.txt")
                   + "\r\nFepKind=IME\r\nPasteAfterCopy=1\r\n");
    writeBytes(dir.file("k.bnr"), "[Sections]\r\nA=\r\n\r\n[A]\r\nkao=\r\n");
    writeBytes(dir.file("k.txt"), "kao\t(\x81\x45\x83\x5C\x81\x45)\tn\r\n");
    const std::string nikoriba = session.reachable(kProgram);
    ASSERT_FALSE(nikoriba.empty()) << "cannot copy " << kProgram << " into " << session.folder;
    ASSERT_EQ(session.handOver(), "");
    ASSERT_EQ(session.cannotRun(nikoriba), "");
    const std::vector<std::string> programEnv{
        "QT_QPA_PLATFORM=wayland", "XDG_CONFIG_HOME=" + config, "QT_LOGGING_RULES=nikoriba.paste.debug=true"};
    const auto secondStart = [&] {
        Child again = start({nikoriba}, programEnv, false);
        int status = -1;
        if (!waitExit(again.pid, 10s, &status)) {
            ::kill(again.pid, SIGKILL);
            ::waitpid(again.pid, nullptr, 0);
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };

    target = startField("paste-target");
    const int log = ::open(dir.file("program.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> environment = session.environment();
    environment.insert(environment.end(), programEnv.begin(), programEnv.end());
    program = session.spawn({nikoriba}, environment, false, false, log);
    ::close(log);
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(waitFor(10s, [&] { return focusedPid() == program.pid; })) << "the window did not come up";

    swaymsg({"[app_id=paste-target] focus"});
    ASSERT_TRUE(waitFor(5s, [&] { return focusedAppId() == "paste-target"; }));
    ASSERT_TRUE(secondStart()) << "the second start did not end with status 0";
    ASSERT_TRUE(waitFor(5s, [&] { return focusedPid() == program.pid; }))
        << "the second start did not focus the window:\n"
        << readFile(dir.file("program.log"));

    // Ctrl+F, the reading, Enter: the find bar copies its face.
    run({"wtype", "-M", "ctrl", "f", "-m", "ctrl"});
    run({"wtype", "kao"});
    std::this_thread::sleep_for(300ms);
    run({"wtype", "-k", "Return"});
    EXPECT_TRUE(waitFor(5s, [&] { return fieldText("paste-target") == kFace; }))
        << "the field holds \"" << fieldText("paste-target") << "\"\n"
        << readFile(dir.file("program.log"));
    EXPECT_EQ(focusedAppId(), "paste-target");

    ASSERT_TRUE(secondStart()) << "the second start did not end with status 0";
    EXPECT_TRUE(waitFor(5s, [&] { return focusedPid() == program.pid; }))
        << "the second start after the paste did not focus the window:\n"
        << readFile(dir.file("program.log"));
}

} // namespace
