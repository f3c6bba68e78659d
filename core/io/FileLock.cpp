/*
 * Takes an exclusive flock on a lock file beside the target. Both ways of locking first open that
 * file, creating it if missing, and the descriptor stays in the object until destruction ends the
 * lock. The lock file itself stays on disk.
 */
#include "core/io/FileLock.h"

#include "core/io/HiddenFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

FileLock::FileLock(const std::string& path, Access access)
    : m_lockPath(lockPathFor(path))
    , m_access(access)
{
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

std::string FileLock::lockPathFor(const std::string& path)
{
    if (path.empty())
        return std::string(); // no file, so no lock file
    return HiddenFileBeside(path, ".lock");
}

int FileLock::open()
{
    // An empty path names no file, so there is nothing to lock.
    if (m_lockPath.empty())
        return ENOENT;
    const bool own = m_access == Access::Private;
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold
    // the lock on after the destructor's close.
    m_fd = ::open(
        m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (own ? O_NOFOLLOW : 0), own ? 0600 : 0666);
    return m_fd < 0 ? errno : 0;
}

int FileLock::lock()
{
    if (const int err = open())
        return err;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int FileLock::lockWithin(std::chrono::milliseconds timeout)
{
    if (const int err = open())
        return err;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        // Checked only after a failed try, so a zero timeout still tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            return ETIMEDOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
