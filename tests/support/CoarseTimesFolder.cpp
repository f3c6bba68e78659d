/*
 * Forks a child that mounts the ramfs, and talks to it over two pipes. On the first the child
 * sends one Report; on the second it blocks until the parent closes its end or kills it. The
 * constructor probes the change times only after the mount has worked. A failure on the way does
 * not throw: its reason goes into m_unavailable, which callers must look at before they use the
 * path.
 */
#include "tests/support/CoarseTimesFolder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the child reports once it has mounted the folder or failed to.
struct Report {
    int step; // 0 when the folder is mounted
    int error;
};

// Indexed by Report::step, so the order must match the numbers given to fail(): fail(3) reads as
// "uid_map". The empty entry keeps the place of step 0.
const char* const kSteps[]
    = {"", "unshare", "setgroups", "uid_map", "gid_map", "private mounts", "mount ramfs"};

bool writeAll(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The whole text goes in one write, as the kernel takes an id map only once.
    const bool done = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return done;
}

// In the child, after fork: system calls only, the texts made before.
[[noreturn]] void holdMount(const std::string& mountPoint, const std::string& uidMap,
                            const std::string& gidMap, int report, int hold)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    Report result{0, 0};
    const auto fail = [&](int step) { result = {step, errno}; };
    // Asked before unshare, because the uid map turns the same user into 0 and the gid map would
    // then be skipped. The steps below keep their order: without privileges the kernel refuses a
    // gid map until setgroups is denied, and "/" must be private before the mount, or the ramfs
    // could spread to the parent's namespace.
    const bool root = ::geteuid() == 0;
    // Without root, a user namespace of its own gives the child the right to
    // mount.
    if (::unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
        fail(1);
    else if (!root && !writeAll("/proc/self/setgroups", "deny"))
        fail(2);
    else if (!root && !writeAll("/proc/self/uid_map", uidMap))
        fail(3);
    else if (!root && !writeAll("/proc/self/gid_map", gidMap))
        fail(4);
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        fail(5);
    else if (::mount("nikoriba-test", mountPoint.c_str(), "ramfs", 0, "mode=0700") != 0)
        fail(6);
    // A Report is smaller than PIPE_BUF, so it arrives whole and the parent needs just one
    // successful read.
    [[maybe_unused]] const ssize_t written = ::write(report, &result, sizeof result);
    ::close(report);
    char byte = 0;
    // Nothing is ever written to this pipe: the read gives 0 once the parent's end is closed, and
    // until then the child keeps the namespace alive.
    while (::read(hold, &byte, 1) < 0 && errno == EINTR) {}
    ::_exit(0);
}

} // namespace

CoarseTimesFolder::CoarseTimesFolder()
{
    mount();
    if (m_unavailable.empty())
        checkTimesAreShared();
}

CoarseTimesFolder::~CoarseTimesFolder()
{
    if (m_hold >= 0)
        ::close(m_hold);
    // After a failed fork this is -1, and kill(-1) would signal every process the user may reach.
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
}

void CoarseTimesFolder::mount()
{
    // The fields are the id inside, the id outside and the count: user 1000 gives "0 1000 1".
    const std::string uidMap = "0 " + std::to_string(::geteuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(::getegid()) + " 1";
    int report[2];
    int hold[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        m_unavailable = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    if (::pipe2(hold, O_CLOEXEC) != 0) {
        m_unavailable = std::string("no pipe: ") + std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    m_child = ::fork();
    // The child must drop its copy of hold[1], or its own read would never see the end of the
    // pipe.
    if (m_child == 0) {
        ::close(report[0]);
        ::close(hold[1]);
        holdMount(m_mountPoint.path(), uidMap, gidMap, report[1], hold[0]);
    }
    ::close(report[1]);
    ::close(hold[0]);
    // Stored before the fork is checked, so that the destructor closes it in that case too.
    m_hold = hold[1];
    if (m_child < 0) {
        m_unavailable = std::string("no child: ") + std::strerror(errno);
        ::close(report[0]);
        return;
    }
    Report result{};
    ssize_t n = 0;
    // The parent's copy of the write end is closed by now, so a child that dies early gives 0
    // bytes instead of blocking this read.
    while ((n = ::read(report[0], &result, sizeof result)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    if (n != static_cast<ssize_t>(sizeof result))
        m_unavailable = "the child that mounts the ramfs ended without an answer";
    else if (result.step != 0)
        m_unavailable = std::string("no ramfs in a mount namespace of its own: ") + kSteps[result.step] + ": "
                        + std::strerror(result.error);
    else
        m_path = "/proc/" + std::to_string(m_child) + "/root" + m_mountPoint.path();
}

// A rewrite right after another is nearly always within the same tick; a
// few tries rule out a tick that happened to end between them.
void CoarseTimesFolder::checkTimesAreShared()
{
    const std::string probe = file("probe");
    const auto rewrite = [&](const char* bytes, struct stat& status) {
        writeBytes(probe, bytes);
        return ::stat(probe.c_str(), &status) == 0;
    };
    // One pair with equal times is enough; only twenty differing pairs in a row make the folder
    // unavailable.
    bool shared = false;
    for (int attempt = 0; attempt < 20 && !shared; ++attempt) {
        struct stat first {};
        struct stat second {};
        if (!rewrite("a", first) || !rewrite("b", second)) {
            m_unavailable = "cannot write in " + m_path + ": " + std::strerror(errno);
            return;
        }
        shared = first.st_ctim.tv_sec == second.st_ctim.tv_sec
                 && first.st_ctim.tv_nsec == second.st_ctim.tv_nsec;
    }
    ::unlink(probe.c_str());
    if (!shared)
        m_unavailable = "files rewritten at once in " + m_path + " got change times of their own";
}
