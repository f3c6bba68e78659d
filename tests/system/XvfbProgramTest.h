#pragma once

// The real program on a virtual X display: the Xvfb server, a small
// collection in a folder of the test's own (the settings, the runtime
// folder), starting the program and the desktop's tools with that
// environment, and driving the window with xdotool.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

const std::string kProgram = NIKORIBA_BINARY;
// (・ソ・) in Shift_JIS: its ソ ends in a backslash byte.
const std::string kFace = "(\x81\x45\x83\x5C\x81\x45)";

// Starts a program with the given environment additions; its standard input
// is the text given, its standard output comes back through a pipe.
inline Process startChild(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                          const std::string& input = {}, bool keepOutput = true)
{
    // The variables given replace inherited ones of the same name (the test
    // command itself runs with QT_QPA_PLATFORM=offscreen).
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('=') + 1);
        if (std::none_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& extra) {
                return extra.rfind(name, 0) == 0;
            }))
            env.push_back(variable);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    std::vector<char*> argv;
    for (std::string& arg : argsCopy)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    if (keepOutput)
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    else // a server that forks must not hold our pipe open
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Process process;
    const int result = ::posix_spawnp(&process.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (result != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return {};
    }
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0)
        ADD_FAILURE() << "cannot write to " << args[0];
    ::close(in[1]);
    process.output = out[0];
    return process;
}

// Runs a command to its end and returns what it printed; empty when it
// failed or did not end in time.
inline std::string runChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                            const std::string& input = {}, bool keepOutput = true)
{
    return outputOf(startChild(args, env, input, keepOutput));
}

// The processes running this program's executable.
inline std::vector<pid_t> programProcesses()
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        char exe[4096];
        const std::string link = "/proc/" + std::string(entry->d_name) + "/exe";
        const ssize_t n = ::readlink(link.c_str(), exe, sizeof exe - 1);
        if (n > 0 && std::string(exe, static_cast<std::size_t>(n)) == kProgram)
            found.push_back(pid);
    }
    if (proc)
        ::closedir(proc);
    return found;
}

class XvfbProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        using namespace std::chrono_literals;
        for (const char* tool : {"Xvfb", "xdotool", "xclip"}) {
            if (findInPath(tool).empty())
                GTEST_SKIP() << tool << " is not installed (the test command installs it)";
        }
        // A display number nobody uses. Another server may hold a number
        // without a file here (an abstract socket, from another root or
        // chroot), so a server that ends at once moves us to the next one.
        for (int number = 140; number < 200 && display.empty(); ++number) {
            const std::string candidate = ":" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (::access(lock.c_str(), F_OK) == 0 || ::access(socket.c_str(), F_OK) == 0)
                continue;
            Process server
                = startChild({"Xvfb", candidate, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
            if (server.pid <= 0)
                continue;
            bool ended = false;
            for (int i = 0; i < 250 && !ended && ::access(socket.c_str(), F_OK) != 0; ++i) {
                ended = ::waitpid(server.pid, nullptr, WNOHANG) == server.pid;
                std::this_thread::sleep_for(20ms);
            }
            if (!ended && ::access(socket.c_str(), F_OK) == 0) {
                xvfb = server;
                display = candidate;
            } else if (!ended) {
                ::kill(server.pid, SIGKILL);
                ::waitpid(server.pid, nullptr, 0);
            }
        }
        ASSERT_FALSE(display.empty()) << "Xvfb did not start on any display from :140 to :199";
        // Plain X11, whatever session the tests run in; the program's
        // socket goes into the test's own runtime folder.
        // The program, its window managers and targets keep whatever they
        // write in the test's folder, never the user's home.
        env = {"DISPLAY=" + display,
               "WAYLAND_DISPLAY=",
               "HOME=" + dir.file("home"),
               "XDG_CONFIG_HOME=" + dir.file("config"),
               "XDG_STATE_HOME=" + dir.file("home/state"),
               "XDG_DATA_HOME=" + dir.file("home/data"),
               "XDG_CACHE_HOME=" + dir.file("home/cache"),
               "XDG_RUNTIME_DIR=" + dir.file("runtime"),
               "QT_QPA_PLATFORM=xcb"};

        // A small collection: one category, one reading, one face.
        ::mkdir(dir.file("config").c_str(), 0700);
        ::mkdir(dir.file("runtime").c_str(), 0700);
        ::mkdir(dir.file("home").c_str(), 0700);
        writeBytes(dir.file("config/Kirinoha.conf"),
                   "[Nikoriba]\r\nBunruiFile=" + dir.file("k.bnr") + "\r\nKaoFile=" + dir.file("k.txt")
                       + "\r\nFepKind=IME\r\n");
        writeBytes(dir.file("k.bnr"), "[Sections]\r\nA=\r\n\r\n[A]\r\nkao=\r\n");
        writeBytes(dir.file("k.txt"), "kao\t" + kFace + "\tn\r\n");
        ASSERT_TRUE(programProcesses().empty()) << "another copy of the program is running";
    }

    void TearDown() override
    {
        using namespace std::chrono_literals;
        for (pid_t pid : programProcesses())
            ::kill(pid, SIGKILL);
        if (program.pid > 0 && !waitExit(program.pid, 100ms)) {
            ::kill(program.pid, SIGKILL);
            ::waitpid(program.pid, nullptr, 0);
        }
        if (xvfb.pid > 0) {
            ::kill(xvfb.pid, SIGTERM);
            waitExit(xvfb.pid, std::chrono::seconds(5));
        }
    }

    std::string xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        return runChild(args, env);
    }
    std::string paste(const std::string& type)
    {
        return runChild({"xclip", "-o", "-selection", "clipboard", "-t", type}, env);
    }

    // The visible windows titled as the main window, waiting up to 10 s for
    // the first one.
    std::vector<std::string> mainWindows(bool wait)
    {
        std::vector<std::string> args = {"search", "--onlyvisible", "--name", "ニコリバ"};
        if (wait)
            args.insert(args.begin() + 1, "--sync");
        std::stringstream found(xdotool(args));
        std::vector<std::string> windows;
        for (std::string line; std::getline(found, line);)
            windows.push_back(line);
        return windows;
    }

    // Starts the program and waits for its window.
    void startProgram()
    {
        program = programLog.empty()
                      ? startChild({kProgram}, env)
                      : startChild({"sh", "-c", "exec \"$0\" 2>>\"$1\"", kProgram, programLog}, env);
        ASSERT_GT(program.pid, 0);
        const std::vector<std::string> windows = mainWindows(true);
        ASSERT_FALSE(windows.empty()) << "the main window did not appear";
        windowId = windows.front();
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
        width = geometry["WIDTH"];
        height = geometry["HEIGHT"];
    }

    // Starts the program, double-clicks its one face and checks the copy.
    void startAndCopy()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        // The first face: top row of the right-hand list.
        const int x = left + width - 60;
        const int y = top + height - 231 + 8;
        for (int attempt = 0; attempt < 50 && paste(copyType) != copied; ++attempt) {
            xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
            xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        }
        ASSERT_EQ(paste(copyType), copied);
    }

    // Menu "終了" > "終了"; the confirmation's window.
    std::string openExitConfirmation()
    {
        xdotool({"mousemove", "--sync", std::to_string(left + 20), std::to_string(top + 8)});
        xdotool({"click", "1"});
        xdotool({"key", "Right", "Return"});
        const std::string found = xdotool({"search", "--sync", "--onlyvisible", "--name", "終了確認"});
        return found.substr(0, found.find('\n'));
    }

    // Menu "終了" > "終了", then OK in the confirmation.
    void endThroughConfirmation()
    {
        ASSERT_FALSE(openExitConfirmation().empty()) << "the exit confirmation did not appear";
        ASSERT_NO_FATAL_FAILURE(confirmExit());
    }

    // OK in the confirmation: the program ends and leaves no window.
    void confirmExit()
    {
        using namespace std::chrono_literals;
        const auto confirmed = std::chrono::steady_clock::now();
        xdotool({"key", "Return"});
        int status = 0;
        ASSERT_TRUE(waitExit(program.pid, 10s, &status)) << "the program did not end";
        quitTook = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                         - confirmed);
        program.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(mainWindows(false).empty()) << "a window is left";
    }

    bool noProgramLeftWithin(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!programProcesses().empty()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // Sets a variable of the program's environment, replacing its value.
    void setVariable(const std::string& name, const std::string& value)
    {
        const std::string prefix = name + "=";
        std::erase_if(env, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
        env.push_back(prefix + value);
    }

    TempDir dir;
    std::string display;
    std::vector<std::string> env;
    Process xvfb;
    Process program;
    // Where the program's standard error goes, when set before it starts.
    std::string programLog;
    std::string windowId;
    // From OK in the exit confirmation to the program's end.
    std::chrono::milliseconds quitTook{};
    // What the double-click must put on the clipboard, in that type.
    std::string copyType = "text/plain;charset=Shift_JIS";
    std::string copied = kFace;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
