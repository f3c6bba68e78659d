// Pastes with SwayPasteSender under a headless sway into native Wayland text
// fields (a Qt line edit, GTK 3's entry through zenity), after the focus has
// gone elsewhere; and types nothing when the window has gone.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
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
const std::string kFace = "(・ソ・)";
// sway refuses to run as root; as root the children become "nobody".
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

// A child with a pipe to its standard input kept open.
struct Child {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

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
        dropPrivileges = ::geteuid() == 0;
        runtime = dir.file("run");
        ::mkdir(runtime.c_str(), 0700);
        ::mkdir(dir.file("home").c_str(), 0700);
        std::ofstream(dir.file("sway.conf")) << "xwayland disable\n";
        if (dropPrivileges) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
                if (::lchown(entry.path().c_str(), kNobody, kNoGroup) != 0)
                    GTEST_SKIP() << "cannot hand " << entry.path() << " to nobody";
            }
            if (::chown(dir.path().c_str(), kNobody, kNoGroup) != 0)
                GTEST_SKIP() << "cannot hand " << dir.path() << " to nobody";
        }
        base = {"HOME=" + dir.file("home"), "XDG_RUNTIME_DIR=" + runtime, "LANG=C.UTF-8"};
        if (const char* path = std::getenv("PATH"))
            base.push_back(std::string("PATH=") + path);
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name))
                base.push_back(std::string(name) + "=" + value);
        }
        startSway();
        if (!swayError.empty())
            GTEST_SKIP() << swayError;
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
        for (Child* child : {&driver, &target, &other, &keyboard}) {
            if (child->pid > 0) {
                ::kill(child->pid, SIGKILL);
                ::waitpid(child->pid, nullptr, 0);
            }
            for (int fd : {child->input, child->output}) {
                if (fd >= 0)
                    ::close(fd);
            }
        }
        if (sway.pid > 0) {
            ::kill(sway.pid, SIGTERM);
            if (!waitExit(sway.pid, 5s)) {
                ::kill(-sway.pid, SIGKILL);
                ::waitpid(sway.pid, nullptr, 0);
            }
        }
        // wl-copy's server forks away from us; only it has this session.
        if (!runtime.empty()) {
            const std::string marker = "XDG_RUNTIME_DIR=" + runtime;
            for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                const pid_t pid = std::atoi(entry.path().filename().c_str());
                if (pid <= 0 || pid == ::getpid())
                    continue;
                const std::string environment = readFile(entry.path() / "environ");
                if (environment.find(marker + '\0') != std::string::npos || environment.ends_with(marker))
                    ::kill(pid, SIGKILL);
            }
        }
    }

    // Starts a program as the unprivileged user in the session, with the
    // extra variables given.
    Child start(const std::vector<std::string>& args, const std::vector<std::string>& extra = {},
                bool pipes = true, int errorOutput = -1, bool ownGroup = false)
    {
        const std::string path = findInPath(args[0]).empty() ? args[0] : findInPath(args[0]);
        std::vector<std::string> argsCopy = args;
        std::vector<char*> argv;
        for (std::string& arg : argsCopy)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> envCopy = base;
        if (!waylandDisplay.empty())
            envCopy.insert(envCopy.end(), {"WAYLAND_DISPLAY=" + waylandDisplay, "SWAYSOCK=" + swaySocket});
        envCopy.insert(envCopy.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (std::string& entry : envCopy)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return {};
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        Child child;
        child.pid = ::fork();
        if (child.pid == 0) {
            if (ownGroup)
                ::setpgid(0, 0);
            ::dup2(pipes ? in[0] : null, STDIN_FILENO);
            ::dup2(pipes ? out[1] : null, STDOUT_FILENO);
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
        if (pipes) {
            child.input = in[1];
            child.output = out[0];
        } else {
            ::close(in[1]);
            ::close(out[0]);
        }
        return child;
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

    void startSway()
    {
        const int log = ::open(dir.file("sway.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        sway = start({"sway", "-c", dir.file("sway.conf")},
                     {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"},
                     false,
                     log,
                     true);
        if (log >= 0)
            ::close(log);
        bool ended = false;
        const bool up = waitFor(10s, [&] {
            ended = ended || ::waitpid(sway.pid, nullptr, WNOHANG) == sway.pid;
            if (ended)
                return true;
            for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
                const std::string name = entry.path().filename();
                if (name.starts_with("wayland-") && entry.is_socket())
                    waylandDisplay = name;
                if (name.starts_with("sway-ipc.") && entry.is_socket())
                    swaySocket = entry.path();
            }
            return !waylandDisplay.empty() && !swaySocket.empty();
        });
        if (ended) {
            sway.pid = -1;
            swayError = "sway ended at once:\n" + readFile(dir.file("sway.log"));
        } else if (!up) {
            swayError = "sway did not come up within 10 s:\n" + readFile(dir.file("sway.log"));
        }
    }

    // A Qt field of that app id, writing its text to a file of that name.
    Child startField(const std::string& appId, bool terminal = false)
    {
        std::vector<std::string> command{kField, appId, dir.file(appId + ".text")};
        if (terminal)
            command.push_back("terminal");
        Child field = start(command, {"QT_QPA_PLATFORM=wayland"});
        EXPECT_TRUE(waitFor(10s, [&] { return focusedAppId() == appId; })) << appId << " did not come up";
        return field;
    }
    std::string fieldText(const std::string& appId) { return readFile(dir.file(appId + ".text")); }

    Child startDriver(const std::vector<std::string>& args = {})
    {
        std::vector<std::string> command{kDriver};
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
    bool dropPrivileges = false;
    std::string runtime;
    std::vector<std::string> base;
    Child sway;
    std::string swayError;
    std::string waylandDisplay;
    std::string swaySocket;
    Child keyboard;
    Child target;
    Child other;
    Child driver;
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

} // namespace
