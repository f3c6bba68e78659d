// Replaces the plain operator new and delete of a harness whose readers each
// allocate a large buffer.
#include <atomic>
#include <cstdlib>
#include <new>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

// Every reader allocates a fresh 1 MiB buffer. Under ASan that is a fresh
// mapping each time, and on a virtual machine with slow page faults that
// alone costs milliseconds per input. Large blocks are therefore recycled:
// a block handed out is still an ASan chunk of exactly the size asked for
// (overflows are caught), and a block waiting in the cache is poisoned (a
// use after free shows as use-after-poison). The price: a new/free mismatch
// is no longer reported, as both families end in malloc/free here.
namespace {

constexpr std::size_t kRecycleFrom = 256 * 1024;
constexpr int kCacheSlots = 8;

struct Slot {
    void* block;
    std::size_t size;
};
Slot g_cache[kCacheSlots];
int g_cached = 0;
std::atomic_flag g_cacheLock = ATOMIC_FLAG_INIT;

struct CacheGuard {
    CacheGuard()
    {
        while (g_cacheLock.test_and_set(std::memory_order_acquire)) {}
    }
    ~CacheGuard() { g_cacheLock.clear(std::memory_order_release); }
};

void* takeCached(std::size_t size)
{
    CacheGuard guard;
    for (int i = 0; i < g_cached; ++i) {
        if (g_cache[i].size == size) {
            void* block = g_cache[i].block;
            g_cache[i] = g_cache[--g_cached];
            ASAN_UNPOISON_MEMORY_REGION(block, size);
            return block;
        }
    }
    return nullptr;
}

bool putCached(void* block)
{
    const std::size_t size = __sanitizer_get_allocated_size(block);
    if (size < kRecycleFrom)
        return false;
    CacheGuard guard;
    if (g_cached == kCacheSlots)
        return false;
    ASAN_POISON_MEMORY_REGION(block, size);
    g_cache[g_cached++] = Slot{block, size};
    return true;
}

} // namespace

// The whole plain new/delete family goes through here (aligned forms stay
// with ASan), so that no block is taken by one family and given back to
// another.
namespace {

void* allocate(std::size_t size) noexcept
{
    if (size >= kRecycleFrom) {
        if (void* block = takeCached(size))
            return block;
    }
    return std::malloc(size ? size : 1);
}

void release(void* block) noexcept
{
    if (block && !putCached(block))
        std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* block) noexcept
{
    release(block);
}

void operator delete[](void* block) noexcept
{
    release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    release(block);
}
