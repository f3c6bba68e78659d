/*
 * Moves the used bytes into a new block; pointers into the old one become invalid.
 */
#include "core/kaofile/ByteArena.h"

void ByteArena::reallocate(std::size_t capacity)
{
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size > 0)
        std::memcpy(grown.get(), m_data.get(), m_size);
    m_data = std::move(grown);
    m_capacity = capacity;
}
