/*
 * Runs a headless sway with a home and runtime folder of its own, and starts programs inside that
 * session. The constructor makes the folders and adapts the sanitizer settings; as root, handOver
 * must then give them to the unprivileged user before anything is spawned, because spawn enters
 * home first. start launches sway through spawn and learns the socket names and the X display,
 * which environment() passes on to clients. The destructor ends sway, then finds what is left by
 * the runtime folder in each process's environment. handOver, cannotRun and start report a failure
 * as text, empty for success.
 */
#include "tests/support/SwaySession.h"

#include "tests/support/ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The exit status of a command run as the session's user, -1 when it did
// not end normally.
int exitStatusAs(const SwaySession& session, const std::vector<std::string>& args)
{
    // With neither pipe asked for, the command can answer by its exit status only and there is
    // nothing to close afterwards.
    const SwaySession::Child child = session.spawn(args, session.baseEnvironment(), false, false);
    int status = 0;
    if (child.pid <= 0 || ::waitpid(child.pid, &status, 0) != child.pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string. The callers below count on that: atoi
    // turns it into 0, which is no process's id, and a search for the marker finds nothing in it.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SwaySession::SwaySession(const std::string& path)
    : dropPrivileges(::geteuid() == 0)
    , folder(path)
    , runtime(path + "/run")
    , home(path + "/home")
{
    ::mkdir(runtime.c_str(), 0700);
    ::mkdir(home.c_str(), 0700);
    // The sanitizer build's settings reach the children, a list of
    // suppressions as a copy they can read.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        if (value == nullptr)
            continue;
        std::string options;
        // Rebuilds the colon-separated list with only the suppressions path changed:
        // "a=1:suppressions=/b/x.supp" becomes "a=1:suppressions=<folder>/bin/x.supp". When the
        // copy fails, the option stays as it was.
        std::stringstream parts(value);
        for (std::string option; std::getline(parts, option, ':');) {
            const std::string key = "suppressions=";
            if (option.starts_with(key)) {
                if (const std::string copy = reachable(option.substr(key.size())); !copy.empty())
                    option = key + copy;
            }
            options += (options.empty() ? "" : ":") + option;
        }
        m_sanitizers.push_back(std::string(name) + "=" + options);
    }
}

SwaySession::~SwaySession()
{
    stop();
}

std::string SwaySession::handOver()
{
    if (!dropPrivileges)
        return {};
    // lchown changes a symbolic link itself, not what it points to, so nothing outside the folder
    // changes hands. Files made after this call still belong to root, which is why start hands
    // over its configuration separately.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (::lchown(entry.path().c_str(), kNobody, kNoGroup) != 0)
            return "cannot hand " + entry.path().string() + " to nobody";
    }
    if (::chown(folder.c_str(), kNobody, kNoGroup) != 0)
        return "cannot hand " + folder + " to nobody";
    // Owning the folder is not enough, since each folder above it must let the user through too.
    // So the check runs as that user, and only after the chown, for spawn has to enter the home of
    // mode 0700.
    if (exitStatusAs(*this, {"test", "-w", folder, "-a", "-x", folder}) != 0)
        return "nobody cannot reach " + folder + " (is a folder above it private?)";
    return {};
}

std::string SwaySession::reachable(const std::string& path)
{
    if (!dropPrivileges)
        return path;
    const std::filesystem::path bin = folder + "/bin";
    // Only the file name is kept, so a second file of the same name replaces the first copy.
    const std::filesystem::path copy = bin / std::filesystem::path(path).filename();
    std::error_code error;
    std::filesystem::create_directories(bin, error);
    // Set explicitly, since the umask may have taken bits from the new folder's mode.
    std::filesystem::permissions(bin, std::filesystem::perms(0755), error);
    if (error
        || !std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, error)
        || ::chmod(copy.c_str(), 0755) != 0)
        return {};
    return copy;
}

std::string SwaySession::cannotRun(const std::string& path) const
{
    // The status 126 comes from spawn's child before it runs anything; test itself says 0 for yes
    // and 1 for no. A 127, when test could not be started, falls under the default.
    switch (exitStatusAs(*this, {"test", "-x", path})) {
    case 0:
        return {};
    case 126:
        return "cannot drop privileges to nobody (sway refuses root)";
    default:
        return (dropPrivileges ? "nobody" : "this user") + std::string(" cannot run ") + path;
    }
}

std::vector<std::string> SwaySession::baseEnvironment() const
{
    // Mesa keeps its shader cache in XDG_CACHE_HOME, else in the home of
    // the user database, whatever HOME says.
    std::vector<std::string> base{
        "HOME=" + home, "XDG_CACHE_HOME=" + home + "/.cache", "XDG_RUNTIME_DIR=" + runtime, "LANG=C.UTF-8"};
    if (const char* path = std::getenv("PATH"))
        base.push_back(std::string("PATH=") + path);
    base.insert(base.end(), m_sanitizers.begin(), m_sanitizers.end());
    return base;
}

std::vector<std::string> SwaySession::environment() const
{
    // Complete only after start has succeeded, for start fills in the socket names and the
    // display.
    std::vector<std::string> session = baseEnvironment();
    session.insert(session.end(), {"WAYLAND_DISPLAY=" + waylandDisplay, "SWAYSOCK=" + swaySocket});
    if (!display.empty())
        session.push_back("DISPLAY=" + display);
    return session;
}

SwaySession::Child SwaySession::spawn(const std::vector<std::string>& args,
                                      const std::vector<std::string>& environment, bool pipeIn, bool pipeOut,
                                      int errorOutput, bool ownGroup) const
{
    // Resolved before the fork because execve does not search PATH. A name that is not found is
    // passed as it stands, and the child then exits with 127.
    const std::string path = findInPath(args[0]).empty() ? args[0] : findInPath(args[0]);
    // execve takes pointers to writable characters, so the strings are copied; the copies must
    // live until the call.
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
    // A failure here or in the fork leaves pid at -1 and both pipe ends at -1, which is what
    // callers test.
    if (::pipe2(in, O_CLOEXEC) != 0)
        return {};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {};
    }
    // A server that forks must not hold our pipes open.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        // A group of its own, numbered like the child, lets stop signal the child and its
        // descendants with one kill.
        if (ownGroup)
            ::setpgid(0, 0);
        ::dup2(pipeIn ? in[0] : null, STDIN_FILENO);
        ::dup2(pipeOut ? out[1] : null, STDOUT_FILENO);
        ::dup2(errorOutput >= 0 ? errorOutput : null, STDERR_FILENO);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (dropPrivileges
            && (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        // In the session's home, not the build tree the user may not enter.
        if (::chdir(home.c_str()) != 0)
            ::_exit(126);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(null);
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps just the ends that were asked for. A write end left open here would keep
    // the child from seeing the end of its input.
    if (child.pid < 0 || !pipeIn)
        ::close(in[1]);
    if (child.pid < 0 || !pipeOut)
        ::close(out[0]);
    if (child.pid > 0) {
        child.input = pipeIn ? in[1] : -1;
        child.output = pipeOut ? out[0] : -1;
    }
    return child;
}

std::string SwaySession::start(const std::string& config, bool xwayland)
{
    const std::string configFile = folder + "/sway.conf";
    const std::string logFile = folder + "/sway.log";
    std::ofstream(configFile) << config;
    if (dropPrivileges && (::chown(configFile.c_str(), kNobody, kNoGroup) != 0))
        return "cannot hand sway's configuration to nobody";
    // Opened by this process and inherited as standard error, so the unprivileged user needs no
    // right to the log file itself.
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> swayEnv = baseEnvironment();
    swayEnv.insert(swayEnv.end(),
                   {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});
    m_sway = spawn({"sway", "-c", configFile}, swayEnv, false, false, log, true);
    if (log >= 0)
        ::close(log);
    if (m_sway.pid <= 0)
        return "sway did not start";
    // The sockets in our private runtime folder, and the X display whose
    // lock file wlroots wrote with sway's process id.
    bool ended = false;
    const bool up = waitFor(10s, [&] {
        // A child can be reaped only once, so the result is kept in ended and waitpid is not
        // called again. Returning true merely stops the wait; the cases are told apart below.
        ended = ended || ::waitpid(m_sway.pid, nullptr, WNOHANG) == m_sway.pid;
        if (ended)
            return true;
        for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
            const std::string name = entry.path().filename();
            // The socket test matters because a lock file named like "wayland-1.lock" lies beside
            // the socket.
            if (name.starts_with("wayland-") && entry.is_socket())
                waylandDisplay = name;
            if (name.starts_with("sway-ipc.") && entry.is_socket())
                swaySocket = entry.path();
        }
        if (waylandDisplay.empty() || swaySocket.empty())
            return false;
        if (!xwayland)
            return true;
        // The number is found by the owner, not guessed: the lock of display 3 is /tmp/.X3-lock
        // and holds a process id as text. Displays of other servers hold other ids and are passed
        // over.
        for (int number = 0; number < 256 && m_xNumber < 0; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (std::atoi(readFile(lock).c_str()) == m_sway.pid)
                m_xNumber = number;
        }
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(m_xNumber);
        return m_xNumber >= 0 && ::access(socket.c_str(), F_OK) == 0;
    });
    if (ended) {
        // Already reaped, so stop must not signal this id, which the system may give to another
        // process.
        m_sway.pid = -1;
        return "sway ended at once:\n" + readFile(logFile);
    }
    if (!up)
        return "sway did not come up within 10 s:\n" + readFile(logFile);
    if (xwayland)
        display = ":" + std::to_string(m_xNumber);
    return {};
}

void SwaySession::stop()
{
    if (m_sway.pid > 0) {
        // Let sway end XWayland and remove its X socket and lock file.
        ::kill(m_sway.pid, SIGTERM);
        if (!waitExit(m_sway.pid, 5s)) {
            ::kill(-m_sway.pid, SIGKILL);
            ::waitpid(m_sway.pid, nullptr, 0);
        }
    }
    // Whatever else runs in this session; only it has this runtime folder.
    const std::string marker = "XDG_RUNTIME_DIR=" + runtime;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // Entries that are not processes, such as "meminfo", become 0 and are skipped.
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0 || pid == ::getpid())
            continue;
        const std::string environment = readFile(entry.path() / "environ");
        // Entries in environ end with a NUL byte. Searching with it keeps ".../run" from matching
        // ".../run2"; the second test covers a last entry without one.
        if (environment.find(marker + '\0') != std::string::npos || environment.ends_with(marker))
            ::kill(pid, SIGKILL);
    }
    if (m_xNumber >= 0) {
        const std::string lock = "/tmp/.X" + std::to_string(m_xNumber) + "-lock";
        // Needed when sway was killed before it could tidy up. The id is compared again because
        // the display number may belong to another server by now. The lock goes last, as it is
        // what reserves the number.
        if (std::atoi(readFile(lock).c_str()) == m_sway.pid) {
            ::unlink(("/tmp/.X11-unix/X" + std::to_string(m_xNumber)).c_str());
            ::unlink(lock.c_str());
        }
    }
}
