#include "core/io/ReadFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a read does at maxBytes: fails with EFBIG, or stops there.
enum class AtLimit { Fails, Stops };

// Appends the rest of the file to out, up to maxBytes: 0 or the read's
// errno; EFBIG when the file holds more and that fails.
int readRest(int fd, std::size_t maxBytes, AtLimit atLimit, std::string& out)
{
    char block[65536];
    for (;;) {
        std::size_t want = sizeof block;
        if (atLimit == AtLimit::Stops) {
            if (out.size() >= maxBytes)
                return 0;
            want = std::min(want, maxBytes - out.size());
        }
        const ssize_t n = ::read(fd, block, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        out.append(block, static_cast<std::size_t>(n));
        if (out.size() > maxBytes)
            return EFBIG; // grew while being read
    }
}

// Opens a regular file to read, never waiting on a FIFO in its place
// (O_NONBLOCK): 0 with fd and its status, or an errno value (EINVAL for
// anything but a regular file).
int openRegular(const std::string& path, int& fd, struct stat& st)
{
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    if (::fstat(fd, &st) != 0)
        return errno;
    return S_ISREG(st.st_mode) ? 0 : EINVAL;
}

// Reads a regular file of at most maxBytes, or only its first maxBytes.
int readRegular(const std::string& path, std::size_t maxBytes, AtLimit atLimit, std::string& out)
{
    out.clear();
    int fd = -1;
    struct stat st {};
    int result = openRegular(path, fd, st);
    if (result == 0 && atLimit == AtLimit::Fails && static_cast<std::size_t>(st.st_size) > maxBytes)
        result = EFBIG;
    if (result == 0)
        result = readRest(fd, maxBytes, atLimit, out);
    if (fd >= 0)
        ::close(fd);
    if (result != 0)
        out.clear();
    return result;
}

} // namespace

int ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    const int result = readRest(fd, std::numeric_limits<std::size_t>::max(), AtLimit::Fails, out);
    ::close(fd);
    return result;
}

int ReadFileUpTo(const std::string& path, std::size_t maxBytes, std::string& out)
{
    return readRegular(path, maxBytes, AtLimit::Fails, out);
}

int ReadFileHead(const std::string& path, std::size_t maxBytes, std::string& out)
{
    return readRegular(path, maxBytes, AtLimit::Stops, out);
}
