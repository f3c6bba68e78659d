/*
 * Fills one reusable buffer from a file descriptor held for the object's lifetime. A reader calls
 * makeRoom, appends with readSome, advances end itself, then calls skipPendingLineFeed before
 * scanning. Moving or growing the buffer invalidates earlier views and pointers.
 */
#include "core/kaofile/ReadBuffer.h"

#include "core/io/FileError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

ReadBuffer::ReadBuffer(const std::string& path)
    : m_path(path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw FileError::fromErrno(errno, path);
}

ReadBuffer::~ReadBuffer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t ReadBuffer::readSome(char* into, std::size_t size)
{
    ssize_t n;
    do {
        n = ::read(m_fd, into, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw FileError::fromErrno(errno, m_path);
    return static_cast<std::size_t>(n);
}

void ReadBuffer::makeRoom(std::size_t room)
{
    if (pos > 0) {
        std::memmove(m_data.get(), m_data.get() + pos, end - pos);
        end -= pos;
        pos = 0;
    }
    if (m_capacity - end < room) {
        // The first call gets one block, as both sizes are 0. With 600 KiB left of 1 MiB and 512
        // KiB wanted, this gives 2 MiB.
        const std::size_t capacity = std::max(m_capacity * 2, end + BlockSize);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (end > 0)
            std::memcpy(grown.get(), m_data.get(), end);
        m_data = std::move(grown);
        m_capacity = capacity;
    }
}

void ReadBuffer::skipPendingLineFeed()
{
    // With no new bytes the flag stays set for the next read.
    if (pendingLineFeed && pos < end) {
        if (m_data[pos] == '\n')
            ++pos;
        pendingLineFeed = false;
    }
}
