// Runs the real program on XWayland under a headless sway, copies a face,
// ends the program through its exit confirmation and pastes the face with
// wl-paste afterwards.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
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
// sway refuses to run as root; as root the children become "nobody".
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for a condition, polling; false when the time is up.
template<typename Condition>
bool waitFor(std::chrono::milliseconds limit, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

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
        dropPrivileges = ::geteuid() == 0;
        runtime = dir.file("run");
        const std::string home = dir.file("home");
        // Not "config": sway reads its own configuration below XDG_CONFIG_HOME.
        const std::string conf = dir.file("conf");
        ::mkdir(runtime.c_str(), 0700);
        ::mkdir(home.c_str(), 0700);
        ::mkdir(conf.c_str(), 0700);
        writeBytes(conf + "/Kirinoha.conf",
                   "[Nikoriba]\r\nBunruiFile=" + dir.file("k.bnr") + "\r\nKaoFile=" + dir.file("k.txt")
                       + "\r\nFepKind=IME\r\n");
        writeBytes(dir.file("k.bnr"), "[Sections]\r\nA=\r\n\r\n[A]\r\nkao=\r\n");
        writeBytes(dir.file("k.txt"), "kao\t" + kFace + "\tn\r\n");
        // Floating windows keep the size the program gives them.
        writeBytes(dir.file("sway.conf"), "xwayland enable\nfor_window [class=\".*\"] floating enable\n");
        if (dropPrivileges) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
                if (::lchown(entry.path().c_str(), kNobody, kNoGroup) != 0)
                    GTEST_SKIP() << "cannot hand " << entry.path() << " to nobody";
            }
            if (::chown(dir.path().c_str(), kNobody, kNoGroup) != 0)
                GTEST_SKIP() << "cannot hand " << dir.path() << " to nobody";
        }
        const std::string unusable = checkIdentity();
        if (!unusable.empty())
            GTEST_SKIP() << unusable;

        base = {"HOME=" + home, "XDG_RUNTIME_DIR=" + runtime, "LANG=C.UTF-8"};
        if (const char* path = std::getenv("PATH"))
            base.push_back(std::string("PATH=") + path);
        // The sanitizer build's settings reach the program.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name))
                base.push_back(std::string(name) + "=" + value);
        }

        ASSERT_TRUE(programProcesses().empty()) << "another copy of the program is running";
        startSway();
        if (!swayError.empty())
            GTEST_SKIP() << swayError;
        env = base;
        env.insert(env.end(),
                   {"DISPLAY=" + display,
                    "WAYLAND_DISPLAY=" + waylandDisplay,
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
        if (sway.pid > 0) {
            // Let sway end Xwayland and remove its X socket and lock file.
            ::kill(sway.pid, SIGTERM);
            if (!waitExit(sway.pid, 5s)) {
                ::kill(-sway.pid, SIGKILL);
                ::waitpid(sway.pid, nullptr, 0);
            }
        }
        // Whatever else runs in this session (Xwayland, wl-copy servers);
        // only once the session had its folder, so nothing else matches.
        if (!runtime.empty()) {
            const std::string marker = "XDG_RUNTIME_DIR=" + runtime;
            for (pid_t pid : allProcesses()) {
                if (alive(pid) && hasVariable(pid, marker))
                    ::kill(pid, SIGKILL);
            }
        }
        if (xNumber >= 0) {
            const std::string lock = "/tmp/.X" + std::to_string(xNumber) + "-lock";
            if (std::atoi(readFile(lock).c_str()) == sway.pid) {
                ::unlink(("/tmp/.X11-unix/X" + std::to_string(xNumber)).c_str());
                ::unlink(lock.c_str());
            }
        }
    }

    // Whether the children can be who they must be; the reason when not.
    std::string checkIdentity()
    {
        const pid_t pid = ::fork();
        if (pid < 0)
            return "cannot fork";
        if (pid == 0) {
            if (dropPrivileges
                && (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))
                ::_exit(1);
            if (::access(kProgram.c_str(), R_OK | X_OK) != 0)
                ::_exit(2);
            if (::access(runtime.c_str(), R_OK | W_OK | X_OK) != 0)
                ::_exit(3);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
        case 0:
            return {};
        case 1:
            return "not root and cannot drop privileges to nobody (sway refuses root)";
        case 2:
            return "the unprivileged user cannot run " + kProgram;
        case 3:
            return "the unprivileged user cannot use " + runtime;
        default:
            return "the privilege check failed";
        }
    }

    // Starts a program as the unprivileged user with exactly the environment
    // given; its standard input is the text given, its standard output comes
    // back through a pipe unless it is a server that forks and keeps it.
    Process start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                  const std::string& input = {}, bool keepOutput = true, int errorOutput = -1,
                  bool ownGroup = false)
    {
        const std::string path = findInPath(args[0]).empty() ? args[0] : findInPath(args[0]);
        std::vector<std::string> argsCopy = args;
        std::vector<char*> argv;
        for (std::string& arg : argsCopy)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> envCopy = environment;
        std::vector<char*> envp;
        for (std::string& entry : envCopy)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return {};
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return {};
        }
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        Process process;
        process.pid = ::fork();
        if (process.pid == 0) {
            if (ownGroup)
                ::setpgid(0, 0);
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(keepOutput ? out[1] : null, STDOUT_FILENO);
            ::dup2(errorOutput >= 0 ? errorOutput : null, STDERR_FILENO);
            if (dropPrivileges
                && (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))
                ::_exit(126);
            ::execve(path.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(null);
        ::close(in[0]);
        ::close(out[1]);
        if (process.pid < 0) {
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
    std::string run(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                    const std::string& input = {}, bool keepOutput = true)
    {
        return outputOf(start(args, environment, input, keepOutput));
    }

    // Headless sway with XWayland; sets swayError when it does not come up.
    void startSway()
    {
        const int log = ::open(dir.file("sway.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<std::string> swayEnv = base;
        swayEnv.insert(swayEnv.end(),
                       {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});
        sway = start({"sway", "-c", dir.file("sway.conf")}, swayEnv, {}, false, log, true);
        if (log >= 0)
            ::close(log);
        if (sway.pid <= 0) {
            swayError = "sway did not start";
            return;
        }
        ::close(sway.output);
        // The Wayland socket in our private runtime folder, and the X display
        // whose lock file wlroots wrote with sway's process id.
        bool ended = false;
        const bool up = waitFor(10s, [&] {
            ended = ended || ::waitpid(sway.pid, nullptr, WNOHANG) == sway.pid;
            if (ended)
                return true;
            if (waylandDisplay.empty()) {
                for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
                    const std::string name = entry.path().filename();
                    if (name.rfind("wayland-", 0) == 0 && entry.is_socket())
                        waylandDisplay = name;
                }
            }
            for (int number = 0; number < 256 && xNumber < 0; ++number) {
                const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
                if (std::atoi(readFile(lock).c_str()) == sway.pid)
                    xNumber = number;
            }
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(xNumber);
            return !waylandDisplay.empty() && xNumber >= 0 && ::access(socket.c_str(), F_OK) == 0;
        });
        if (ended) {
            sway.pid = -1;
            swayError = "sway ended at once:\n" + readFile(dir.file("sway.log"));
        } else if (!up) {
            swayError = "sway did not come up with XWayland within 10 s:\n" + readFile(dir.file("sway.log"));
        } else {
            display = ":" + std::to_string(xNumber);
        }
    }

    std::string xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        return run(args, env);
    }
    std::string wlPaste() { return run({"wl-paste", "--no-newline"}, env); }

    // The processes running this program's executable.
    std::vector<pid_t> programProcesses()
    {
        std::vector<pid_t> found;
        for (pid_t pid : allProcesses()) {
            if (alive(pid) && executableOf(pid) == kProgram)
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
        program = start({kProgram}, env, {}, false);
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
    bool dropPrivileges = false;
    std::string runtime;
    std::vector<std::string> base;
    std::vector<std::string> env;
    Process sway;
    std::string swayError;
    std::string waylandDisplay;
    int xNumber = -1;
    std::string display;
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
    std::vector<std::string> other = base;
    other.push_back("WAYLAND_DISPLAY=" + waylandDisplay);
    run({"wl-copy", "something else"}, other, {}, false);
    EXPECT_EQ(wlPaste(), "something else");
    EXPECT_TRUE(waitFor(5s, [&] { return programProcesses().empty() && programWlCopies().empty(); }))
        << "the program or its wl-copy did not end when the clipboard moved on";
}

} // namespace
