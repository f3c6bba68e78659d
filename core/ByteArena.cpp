/*
 * Moves the arena's bytes into a larger or smaller aligned block, letting go of the old one only
 * after the copy.
 */
#include "core/ByteArena.h"

#include <algorithm>
#include <sys/mman.h>

namespace {
constexpr std::size_t kHugePage = 2 << 20;
}

void ByteArena::reallocate(std::size_t capacity)
{
    const bool huge = capacity >= 2 * kHugePage;
    const std::size_t alignment = huge ? kHugePage : 64;
    // aligned_alloc wants a multiple of the alignment: 100 becomes 128.
    capacity = (capacity + alignment - 1) / alignment * alignment;
    std::unique_ptr<char[], Free> grown(static_cast<char*>(std::aligned_alloc(alignment, capacity)));
    if (!grown)
        throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    if (huge)
        ::madvise(grown.get(), capacity, MADV_HUGEPAGE); // only advice: a refusal changes nothing
#endif
    // Needs capacity to be at least m_size.
    if (m_size > 0)
        std::memcpy(grown.get(), m_data.get(), m_size);
    // Pointers into the old block go stale here.
    m_data = std::move(grown);
    m_capacity = capacity;
}
