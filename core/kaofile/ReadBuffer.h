#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// A file read in large blocks into one buffer that the face file readers
// scan for lines. The bytes from pos to end are read and not yet taken.
class ReadBuffer
{
public:
    // The buffer stays one block, which the cache holds while a reader
    // scans it; it grows only for a line longer than half a block.
    static constexpr std::size_t BlockSize = 1 << 20;

    explicit ReadBuffer(const std::string& path); // throws FileError
    ~ReadBuffer();

    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    // Reads up to size bytes of the file; 0 at its end. Throws FileError.
    std::size_t readSome(char* into, std::size_t size);

    // Moves the bytes not yet taken to the front and makes room for at
    // least that many more after them.
    void makeRoom(std::size_t room);

    // A CR that ended the buffer may have its LF at the start of the next
    // read: that LF is no line of its own.
    void skipPendingLineFeed();

    // The line from pos to the line end at, which is taken too: after a CR
    // its LF, now or from the next read.
    std::string_view takeLine(std::size_t at)
    {
        std::string_view line(m_data.get() + pos, at - pos);
        pos = at + 1;
        if (m_data[at] == '\r') {
            if (pos < end) {
                if (m_data[pos] == '\n')
                    ++pos;
            } else {
                pendingLineFeed = true;
            }
        }
        return line;
    }
    // What is left, as a last line without an end.
    std::string_view takeRest()
    {
        std::string_view rest(m_data.get() + pos, end - pos);
        pos = end;
        return rest;
    }

    char* data() { return m_data.get(); }
    std::size_t capacity() const { return m_capacity; }

    std::size_t pos = 0;
    std::size_t end = 0;
    bool atEnd = false;
    bool pendingLineFeed = false;

private:
    std::string m_path;
    int m_fd = -1;
    // Not a std::string: resizing one would clear every new byte first.
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
};
