#include "core/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string resolveLink(const std::string& path)
{
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path; // a dangling link: replace the link itself
    std::string resolved(real);
    std::free(real);
    return resolved;
}

std::string tempNameFor(const std::string& target)
{
    static std::mt19937_64 random(std::random_device{}());
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix.push_back(digits[random() % 36]);
    return folder + "." + name + "." + suffix + ".tmp";
}

} // namespace

AtomicFile::AtomicFile(const std::string& target)
    : m_target(resolveLink(target))
{ }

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
    struct stat st {
    };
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = tempNameFor(m_target);
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_tempPath = std::move(path);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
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
    struct stat st {
    };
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
