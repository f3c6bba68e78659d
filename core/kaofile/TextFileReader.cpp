/*
 * Hands out lines or runs of lines as views into one shared buffer. Both readers look for a CR
 * between pos and end and call fill() when there is none, so a long line grows in the buffer until
 * its CR or the end arrives. An empty read or a Ctrl-Z sets atEnd, after which fill() reads no
 * more.
 */
#include "core/kaofile/TextFileReader.h"

#include <cstring>

TextFileReader::TextFileReader(const std::string& path)
    : m_in(path)
{
}

TextFileReader::~TextFileReader() = default;

bool TextFileReader::fill()
{
    if (m_in.atEnd)
        return false;
    m_in.makeRoom(ReadBuffer::BlockSize / 2);
    const std::size_t n = m_in.readSome(m_in.data() + m_in.end, m_in.capacity() - m_in.end);
    if (n == 0) {
        m_in.atEnd = true;
        return false;
    }
    const char* added = m_in.data() + m_in.end;
    std::size_t kept = n;
    if (const void* ctrlZ = std::memchr(added, 0x1A, n)) {
        // Nothing from the Ctrl-Z on belongs to the file.
        kept = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - added);
        m_in.atEnd = true;
    }
    m_in.end += kept;
    m_in.skipPendingLineFeed();
    // True does not promise a byte to read: a block that starts with Ctrl-Z adds none, so callers
    // test pos against end again.
    return true;
}

bool TextFileReader::eof()
{
    while (m_in.pos == m_in.end) {
        if (!fill())
            return true;
    }
    return false;
}

std::string_view TextFileReader::readLine()
{
    std::size_t scanned = m_in.pos;
    for (;;) {
        const char* base = m_in.data();
        const void* cr = std::memchr(base + scanned, '\r', m_in.end - scanned);
        if (cr)
            return m_in.takeLine(static_cast<std::size_t>(static_cast<const char*>(cr) - base));
        // Counted from pos because fill() moves the bytes: after 300 without a CR, the search
        // resumes at 300.
        const std::size_t offset = m_in.end - m_in.pos;
        if (!fill())
            return m_in.takeRest();
        scanned = offset; // fill() moved the line to the front
    }
}

std::string_view TextFileReader::readChunk()
{
    while (m_in.pos == m_in.end) {
        if (!fill())
            return {};
    }
    for (;;) {
        const char* base = m_in.data();
        // The last CR, so one view covers every whole line buffered.
        const void* cr = ::memrchr(base + m_in.pos, '\r', m_in.end - m_in.pos);
        if (cr) {
            std::size_t stop = static_cast<const char*>(cr) - base + 1;
            if (stop < m_in.end) {
                if (base[stop] == '\n')
                    ++stop;
            } else if (!m_in.atEnd) {
                // Whether an LF follows this CR is unknown until fill() reads on.
                m_in.pendingLineFeed = true;
            }
            std::string_view chunk(base + m_in.pos, stop - m_in.pos);
            m_in.pos = stop;
            return chunk;
        }
        if (!fill())
            return m_in.takeRest();
    }
}
