#include "core/io/FileLock.h"

#include "core/io/HiddenFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const std::string& path)
    : m_lockPath(lockPathFor(path))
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

int FileLock::lock()
{
    // An empty path names no file, so there is nothing to lock.
    if (m_lockPath.empty())
        return ENOENT;
    m_fd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return errno;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}
