#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

// Bytes appended at the end of one block, which grows without clearing what
// it adds (a std::string would clear it first): for the many short pieces a
// whole file is taken apart into.
class ByteArena
{
public:
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    const char* data() const { return m_data.get(); }
    std::string_view view() const { return std::string_view(m_data.get(), m_size); }

    void reserve(std::size_t capacity)
    {
        if (capacity > m_capacity)
            reallocate(capacity);
    }

    // Room for room more bytes at the end; write there, then call grew().
    char* tail(std::size_t room)
    {
        if (m_capacity - m_size < room)
            reallocate(std::max(m_capacity * 2, m_size + room + 4096));
        return m_data.get() + m_size;
    }
    void grew(char* end) { m_size = static_cast<std::size_t>(end - m_data.get()); }

    // A piece and the byte that ends it. Short pieces are copied in two
    // overlapping words, without a call.
    void append(const char* bytes, std::size_t count, char end)
    {
        char* to = tail(count + 1);
        if (count >= 8 && count <= 16) {
            std::memcpy(to, bytes, 8);
            std::memcpy(to + count - 8, bytes + count - 8, 8);
        } else if (count >= 4 && count < 8) {
            std::memcpy(to, bytes, 4);
            std::memcpy(to + count - 4, bytes + count - 4, 4);
        } else if (count > 0) { // an empty view may have no bytes at all
            std::memcpy(to, bytes, count);
        }
        to[count] = end;
        m_size += count + 1;
    }

private:
    void reallocate(std::size_t capacity);

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
