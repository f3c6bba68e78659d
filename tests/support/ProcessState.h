#pragma once

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Test helpers that change where the process works or who it is.

// Runs the test in another working folder and goes back afterwards.
class WorkingFolder
{
public:
    explicit WorkingFolder(const std::string& folder)
        : m_previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_entered = ::chdir(folder.c_str()) == 0;
    }
    ~WorkingFolder()
    {
        if (m_previous >= 0) {
            [[maybe_unused]] const int ignored = ::fchdir(m_previous);
            ::close(m_previous);
        }
    }
    bool entered() const { return m_entered; }

    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    int m_previous;
    bool m_entered = false;
};

// Root passes every permission check, so what a user may do to a file is
// shown by a child that is not root: as root the child becomes "nobody",
// with kNobodyGroup as its group and kSharedGroup beside it; otherwise it
// stays who it is.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNobodyGroup = 65534;
constexpr gid_t kSharedGroup = 65533;

struct ChildRun {
    std::string text; // what the step returned
    std::string skip; // why the step could not run
};

// Runs step in such a child, which must be able to write in folder.
inline ChildRun runUnprivileged(const std::string& folder, const std::function<std::string()>& step)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {"", std::string("no pipe: ") + std::strerror(errno)};
    const pid_t pid = ::fork();
    if (pid < 0)
        return {"", std::string("no child: ") + std::strerror(errno)};
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        if (::geteuid() == 0) {
            const gid_t groups[] = {kSharedGroup};
            if (::setgroups(1, groups) != 0 || ::setgid(kNobodyGroup) != 0 || ::setuid(kNobody) != 0)
                out = std::string("Scannot become an unprivileged user: ") + std::strerror(errno);
        }
        if (out.empty() && ::access(folder.c_str(), W_OK | X_OK) != 0)
            out = "Sthe unprivileged user cannot write in " + folder;
        if (out.empty()) {
            try {
                out = "R" + step();
            } catch (const std::exception& e) {
                out = std::string("Runexpected exception: ") + e.what();
            }
        }
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char block[4096];
    for (ssize_t n; (n = ::read(fds[0], block, sizeof block)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(block, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out.empty())
        return {"child ended without an answer, status " + std::to_string(status), ""};
    if (out[0] == 'S')
        return {"", out.substr(1)};
    return {out.substr(1), ""};
}
