#include "core/feed/mozc/MozcLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

MozcLock::MozcLock(std::string lockPath)
    : m_path(std::move(lockPath))
{
}

MozcLock::~MozcLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held: a process that opened it meanwhile finds
    // its lock on a file no longer in place and tries again.
    ::unlink(m_path.c_str());
    ::close(m_fd);
}

int MozcLock::tryLock()
{
    // The holder leaves it read-only; its owner may open it all the same.
    ::chmod(m_path.c_str(), 0600);
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    struct flock command {};
    command.l_type = F_WRLCK;
    command.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &command) != 0) {
        const int err = errno == EACCES ? EWOULDBLOCK : errno;
        ::close(fd);
        return err;
    }
    // Mozc unlinks after it lets go: a lock won on a file taken away in
    // between guards nothing.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::stat(m_path.c_str(), &named) != 0 || held.st_ino != named.st_ino
        || held.st_dev != named.st_dev) {
        ::close(fd);
        return EAGAIN;
    }
    ::fchmod(fd, 0400);
    m_fd = fd;
    return 0;
}

int MozcLock::lockWithin(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int err = tryLock();
        if (err == 0)
            return 0;
        if (err != EWOULDBLOCK && err != EAGAIN && err != EINTR)
            return err;
        if (std::chrono::steady_clock::now() >= deadline)
            return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
