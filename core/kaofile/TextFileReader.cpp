#include "core/kaofile/TextFileReader.h"

#include "core/io/FileError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr std::size_t kBlockSize = 1 << 20;
}

TextFileReader::TextFileReader(const std::string& path)
    : m_path(path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw FileError::fromErrno(errno, path);
}

TextFileReader::~TextFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TextFileReader::fill()
{
    if (m_atEnd)
        return false;
    if (m_pos > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    // The buffer stays one block, which the cache holds while the caller
    // scans it; it grows only for a line longer than half a block.
    if (m_capacity - m_end < kBlockSize / 2) {
        const std::size_t capacity = std::max(m_capacity * 2, m_end + kBlockSize);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_end > 0)
            std::memcpy(grown.get(), m_buffer.get(), m_end);
        m_buffer = std::move(grown);
        m_capacity = capacity;
    }

    ssize_t n;
    do {
        n = ::read(m_fd, m_buffer.get() + m_end, m_capacity - m_end);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw FileError::fromErrno(errno, m_path);
    if (n == 0) {
        m_atEnd = true;
        return false;
    }
    const char* added = m_buffer.get() + m_end;
    if (const void* ctrlZ = std::memchr(added, 0x1A, static_cast<std::size_t>(n))) {
        // Nothing from the Ctrl-Z on belongs to the file.
        n = static_cast<const char*>(ctrlZ) - added;
        m_atEnd = true;
    }
    m_end += static_cast<std::size_t>(n);
    skipPendingLineFeed();
    return true;
}

void TextFileReader::skipPendingLineFeed()
{
    if (m_pendingLineFeed && m_pos < m_end) {
        if (m_buffer[m_pos] == '\n')
            ++m_pos;
        m_pendingLineFeed = false;
    }
}

bool TextFileReader::eof()
{
    while (m_pos == m_end) {
        if (!fill())
            return true;
    }
    return false;
}

std::string_view TextFileReader::readLine()
{
    std::size_t scanned = m_pos;
    for (;;) {
        const char* base = m_buffer.get();
        const void* cr = std::memchr(base + scanned, '\r', m_end - scanned);
        if (cr) {
            const std::size_t at = static_cast<const char*>(cr) - base;
            std::string_view line(base + m_pos, at - m_pos);
            m_pos = at + 1;
            if (m_pos < m_end) {
                if (m_buffer[m_pos] == '\n')
                    ++m_pos;
            } else {
                m_pendingLineFeed = true;
            }
            return line;
        }
        const std::size_t offset = m_end - m_pos;
        if (!fill()) {
            std::string_view line(m_buffer.get() + m_pos, m_end - m_pos);
            m_pos = m_end;
            return line;
        }
        scanned = offset; // fill() moved the line to the front
    }
}

std::string_view TextFileReader::readChunk()
{
    while (m_pos == m_end) {
        if (!fill())
            return {};
    }
    for (;;) {
        const char* base = m_buffer.get();
        const void* cr = ::memrchr(base + m_pos, '\r', m_end - m_pos);
        if (cr) {
            std::size_t stop = static_cast<const char*>(cr) - base + 1;
            if (stop < m_end) {
                if (base[stop] == '\n')
                    ++stop;
            } else if (!m_atEnd) {
                m_pendingLineFeed = true;
            }
            std::string_view chunk(base + m_pos, stop - m_pos);
            m_pos = stop;
            return chunk;
        }
        if (!fill()) {
            std::string_view chunk(m_buffer.get() + m_pos, m_end - m_pos);
            m_pos = m_end;
            return chunk;
        }
    }
}
