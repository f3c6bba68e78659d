// Runs the real program on XWayland under a headless sway, copies a face,
// ends the program through its exit confirmation and pastes the face with
// wl-paste afterwards.
#include "tests/support/ChildProcess.h"
#include "tests/support/SwaySession.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string kProgram = NIKORIBA_BINARY;
// (・ソ・) in Shift_JIS, as the collection keeps it.
const std::string kFace = "(\x81\x45\x83\x5C\x81\x45)";
const std::string kFaceUtf8 = "(・ソ・)";
// A process that is still running; PID 1 here reaps no orphans, so the
// zombies of ended ones stay in /proc.
bool alive(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

std::vector<pid_t> allProcesses()
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid > 0 && pid != ::getpid())
            found.push_back(pid);
    }
    if (proc)
        ::closedir(proc);
    return found;
}

std::string executableOf(pid_t pid)
{
    char exe[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string();
}

bool hasVariable(pid_t pid, const std::string& variable)
{
    const std::string environment = readFile("/proc/" + std::to_string(pid) + "/environ");
    std::stringstream entries(environment);
    for (std::string entry; std::getline(entries, entry, '\0');) {
        if (entry == variable)
            return true;
    }
    return false;
}

class WaylandClipboard : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"sway", "Xwayland", "wl-copy", "wl-paste", "xdotool", "xclip"}) {
            if (findInPath(tool).empty())
                GTEST_SKIP() << tool << " is not installed (the test command installs it)";
        }
        // Not "config": sway reads its own configuration below XDG_CONFIG_HOME.
        const std::string conf = dir.file("conf");
        ::mkdir(conf.c_str(), 0700);
        writeBytes(conf + "/Kirinoha.conf",
                   "[Nikoriba]\r\nBunruiFile=" + dir.file("k.bnr") + "\r\nKaoFile=" + dir.file("k.txt")
                       + "\r\nFepKind=IME\r\n");
        writeBytes(dir.file("k.bnr"), "[Sections]\r\nA=\r\n\r\n[A]\r\nkao=\r\n");
        writeBytes(dir.file("k.txt"), "kao\t" + kFace + "\tn\r\n");
        if (const std::string why = session.handOver(); !why.empty())
            GTEST_SKIP() << why;
        nikoriba = session.reachable(kProgram);
        ASSERT_FALSE(nikoriba.empty()) << "cannot copy " << kProgram << " into " << session.folder;
        ASSERT_EQ(session.cannotRun(nikoriba), "");

        ASSERT_TRUE(programProcesses(kProgram).empty()) << "another copy of the program is running";
        // Floating windows keep the size the program gives them.
        if (const std::string why
            = session.start("xwayland enable\nfor_window [class=\".*\"] floating enable\n", true);
            !why.empty())
            GTEST_SKIP() << why;
        env = session.baseEnvironment();
        env.insert(env.end(),
                   {"DISPLAY=" + session.display,
                    "WAYLAND_DISPLAY=" + session.waylandDisplay,
                    "QT_QPA_PLATFORM=xcb",
                    "XDG_CONFIG_HOME=" + conf,
                    "NIKORIBA_TEST_RUN=" + dir.path()});
    }

    void TearDown() override
    {
        for (pid_t pid : programProcesses())
            ::kill(pid, SIGKILL);
        if (program.pid > 0 && !waitExit(program.pid, 1s)) {
            ::kill(program.pid, SIGKILL);
            ::waitpid(program.pid, nullptr, 0);
        }
        // The session ends sway, XWayland and the wl-copy servers.
    }

    // Starts a program as the unprivileged user with exactly the environment
    // given; its standard input is the text given, its standard output comes
    // back through a pipe unless it is a server that forks and keeps it.
    Process start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                  const std::string& input = {}, bool keepOutput = true, int errorOutput = -1,
                  bool ownGroup = false)
    {
        const SwaySession::Child child
            = session.spawn(args, environment, true, keepOutput, errorOutput, ownGroup);
        if (child.input >= 0) {
            if (!input.empty() && ::write(child.input, input.data(), input.size()) < 0)
                ADD_FAILURE() << "cannot write to " << args[0];
            ::close(child.input);
        }
        return {child.pid, child.output};
    }

    // Runs a command to its end and returns what it printed; empty when it
    // failed or did not end in time.
    std::string run(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                    const std::string& input = {}, bool keepOutput = true)
    {
        return outputOf(start(args, environment, input, keepOutput));
    }

    std::string xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        return run(args, env);
    }
    std::string wlPaste() { return run({"wl-paste", "--no-newline"}, env); }

    // The processes running the program's copy, or the executable given.
    std::vector<pid_t> programProcesses(const std::string& executable = {})
    {
        std::vector<pid_t> found;
        for (pid_t pid : allProcesses()) {
            if (alive(pid) && executableOf(pid) == (executable.empty() ? nikoriba : executable))
                found.push_back(pid);
        }
        return found;
    }

    // The wl-copy servers the program started: they inherit its environment.
    std::vector<pid_t> programWlCopies()
    {
        std::vector<pid_t> found;
        const std::string marker = "NIKORIBA_TEST_RUN=" + dir.path();
        for (pid_t pid : allProcesses()) {
            if (alive(pid) && std::filesystem::path(executableOf(pid)).filename() == "wl-copy"
                && hasVariable(pid, marker))
                found.push_back(pid);
        }
        return found;
    }

    // Starts the program, double-clicks its one face and checks the copy.
    void startAndCopy()
    {
        program = start({nikoriba}, env, {}, false);
        ASSERT_GT(program.pid, 0);
        ::close(program.output);
        const std::string window = xdotool({"search", "--sync", "--onlyvisible", "--name", "ニコリバ"});
        ASSERT_FALSE(window.empty()) << "the main window did not appear";
        const std::string windowId = window.substr(0, window.find('\n'));
        std::map<std::string, int> geometry;
        std::stringstream shell(xdotool({"getwindowgeometry", "--shell", windowId}));
        for (std::string line; std::getline(shell, line);) {
            const auto eq = line.find('=');
            if (eq != std::string::npos)
                geometry[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        }
        ASSERT_GT(geometry["WIDTH"], 0);
        left = geometry["X"];
        top = geometry["Y"];
        // The first face: top row of the right-hand list.
        const int x = left + geometry["WIDTH"] - 60;
        const int y = top + geometry["HEIGHT"] - 231 + 8;
        const auto copied = [&] {
            return run({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, env) == kFaceUtf8;
        };
        for (int attempt = 0; attempt < 50 && !copied(); ++attempt) {
            xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
            xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        }
        ASSERT_TRUE(copied()) << "double-clicking the face did not copy it";
    }

    // Menu "終了" > "終了", then OK in the confirmation.
    void endThroughConfirmation()
    {
        xdotool({"mousemove", "--sync", std::to_string(left + 20), std::to_string(top + 8)});
        xdotool({"click", "1"});
        xdotool({"key", "Right", "Return"});
        ASSERT_FALSE(xdotool({"search", "--sync", "--onlyvisible", "--name", "終了確認"}).empty())
            << "the exit confirmation did not appear";
        xdotool({"key", "Return"});
        int status = 0;
        ASSERT_TRUE(waitExit(program.pid, 10s, &status)) << "the program did not end";
        program.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(xdotool({"search", "--onlyvisible", "--name", "ニコリバ"}).empty()) << "a window is left";
    }

    TempDir dir;
    SwaySession session{dir.path()};
    // The copy the session's user runs.
    std::string nikoriba;
    std::vector<std::string> env;
    Process program;
    int left = 0;
    int top = 0;
};

TEST_F(WaylandClipboard, CopyOutlivesProgramOnXWaylandUntilSomethingElseIsCopied)
{
    startAndCopy();
    endThroughConfirmation();
    EXPECT_TRUE(programProcesses().empty()) << "a keeper was started beside wl-copy";
    EXPECT_EQ(wlPaste(), kFaceUtf8);
    // wl-copy offers the Unicode text only; a Shift_JIS form would come from X.
    const std::string types = run({"wl-paste", "--list-types"}, env);
    EXPECT_NE(types.find("text/plain;charset=utf-8"), std::string::npos) << types;
    EXPECT_EQ(types.find("Shift_JIS"), std::string::npos) << "served from X, not by wl-copy:\n" << types;
    EXPECT_FALSE(programWlCopies().empty()) << "no wl-copy of the program serves the copy";

    // Copied by another program, which keeps serving it.
    std::vector<std::string> other = session.baseEnvironment();
    other.push_back("WAYLAND_DISPLAY=" + session.waylandDisplay);
    run({"wl-copy", "something else"}, other, {}, false);
    EXPECT_EQ(wlPaste(), "something else");
    EXPECT_TRUE(waitFor(5s, [&] { return programProcesses().empty() && programWlCopies().empty(); }))
        << "the program or its wl-copy did not end when the clipboard moved on";
}

} // namespace
