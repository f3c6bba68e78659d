#include "core/io/ReadFile.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Appends the rest of the file to out: 0, the read's errno, or EFBIG once
// out holds more than maxBytes.
int readRest(int fd, std::size_t maxBytes, std::string& out)
{
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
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
    const int result = readRest(fd, std::numeric_limits<std::size_t>::max(), out);
    ::close(fd);
    return result;
}

int ReadFileUpTo(const std::string& path, std::size_t maxBytes, std::string& out)
{
    out.clear();
    // Without O_NONBLOCK a FIFO standing in the file's place would hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    int result = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        result = errno;
    else if (!S_ISREG(st.st_mode))
        result = EINVAL;
    else if (static_cast<std::size_t>(st.st_size) > maxBytes)
        result = EFBIG;
    else
        result = readRest(fd, maxBytes, out);
    ::close(fd);
    if (result != 0)
        out.clear();
    return result;
}

int ReadFileHead(const std::string& path, std::size_t maxBytes, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    int result = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        result = errno;
    else if (!S_ISREG(st.st_mode))
        result = EINVAL;
    out.resize(result == 0 ? maxBytes : 0);
    std::size_t got = 0;
    while (result == 0 && got < maxBytes) {
        const ssize_t n = ::read(fd, out.data() + got, maxBytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = errno;
        else if (n == 0)
            break;
        else
            got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(result == 0 ? got : 0);
    return result;
}
