#include "core/io/AtomicFile.h"

#include "core/io/HiddenFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string resolveLink(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path; // a dangling link: replace the link itself
    std::string resolved(real);
    std::free(real);
    return resolved;
}

// The process's umask, read without changing it: setting it to read it back
// would race with any other thread creating a file meanwhile.
mode_t currentUmask()
{
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned int mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

AtomicFile::AtomicFile(const std::string& target)
    : m_target(resolveLink(target))
{
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
}

int AtomicFile::open()
{
    // An empty path names no file; the temporary file would land in the
    // working folder.
    if (m_target.empty())
        return ENOENT;
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        // A folder standing at the target would only fail at the rename,
        // after all the work; refuse it at once.
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        // The rename needs only the folder's permission: without this a file
        // the user made read-only would be replaced all the same.
        if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)
            return errno;
    }
    std::string path = HiddenFileBeside(m_target, ".XXXXXX.tmp");
    m_fd = ::mkostemps(path.data(), 4, O_CLOEXEC);
    if (m_fd < 0)
        return errno;
    m_tempPath = std::move(path);
    return 0;
}

int AtomicFile::write(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(m_fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int AtomicFile::commit()
{
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        // The replacement belongs to whoever writes it; give it the old
        // owner and group where we may, so a file shared through its group
        // stays shared. Only root may give a file away, so fall back to the
        // group alone, which works for a group we are in.
        if (::fchown(m_fd, st.st_uid, st.st_gid) != 0) {
            if (errno != EPERM)
                return errno;
            if (::fchown(m_fd, static_cast<uid_t>(-1), st.st_gid) != 0 && errno != EPERM)
                return errno;
        }
        // After the owner: a change of owner clears the set-id bits.
        if (::fchmod(m_fd, st.st_mode & 07777) != 0)
            return errno;
    } else if (::fchmod(m_fd, 0666 & ~currentUmask()) != 0) {
        // A new file gets the mode any program's new file gets, not the
        // private one the temporary file was made with.
        return errno;
    }
    if (::fsync(m_fd) != 0)
        return errno;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return errno;
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        return errno;
    m_tempPath.clear();
    return 0;
}
