/*
 * Finds a needle by a vector scan that filters positions and a memmem call that finishes the tail.
 * FindBytes settles needles of zero or one byte itself, then takes the 32-byte scan where the
 * processor has AVX2, or else the 16-byte one. A scan passes its candidates to check() and returns
 * the position it reached.
 */
#include "core/search/ByteSearch.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define NIKORIBA_AVX2_SEARCH 1
#include <immintrin.h>
#endif

namespace {

// Bit i of candidates: the first and last bytes match at at + i.
inline const char* check(const char* data, std::size_t at, std::uint32_t candidates, std::string_view needle)
{
    // Lowest bit first, so the earliest position wins: 0b10100 tries at + 2, then at + 4.
    for (; candidates != 0; candidates &= candidates - 1) {
        const char* from = data + at + static_cast<std::size_t>(__builtin_ctz(candidates));
        // Both ends already match, so only the middle is compared, nothing at all for a needle of
        // 2. A shorter needle would wrap the length; FindBytes keeps those out.
        if (std::memcmp(from + 1, needle.data() + 1, needle.size() - 2) == 0)
            return from;
    }
    return nullptr;
}

#if defined(__SSE2__)
std::size_t findSse2(const char* data, std::size_t size, std::string_view needle, const char*& found)
{
    const std::size_t last = needle.size() - 1;
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i lastByte = _mm_set1_epi8(needle.back());
    std::size_t at = 0;
    // The load at at + last must end within size. With 20 bytes and a needle of 3, the step at 0
    // runs (18 <= 20) but not the one at 16, which leaves positions 16 and 17 to the caller.
    for (; at + 16 + last <= size; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + last));
        const auto candidates = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, lastByte))));
        if (candidates != 0 && (found = check(data, at, candidates, needle)))
            break;
    }
    return at;
}
#endif

#if defined(NIKORIBA_AVX2_SEARCH)
// The attribute allows AVX2 instructions in this function alone, so call it only once haveAvx2()
// has returned true.
__attribute__((target("avx2"))) std::size_t findAvx2(const char* data, std::size_t size,
                                                     std::string_view needle, const char*& found)
{
    const std::size_t last = needle.size() - 1;
    const __m256i first = _mm256_set1_epi8(needle.front());
    const __m256i lastByte = _mm256_set1_epi8(needle.back());
    std::size_t at = 0;
    for (; at + 32 + last <= size; at += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + last));
        const auto candidates = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, lastByte))));
        if (candidates != 0 && (found = check(data, at, candidates, needle)))
            break;
    }
    return at;
}

bool haveAvx2()
{
    // The processor is asked on the first call only.
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
#endif

} // namespace

const char* FindBytes(const char* data, std::size_t size, std::string_view needle)
{
    if (needle.size() > size)
        return nullptr;
    if (needle.size() <= 1) {
        return needle.empty() ? data : static_cast<const char*>(std::memchr(data, needle.front(), size));
    }
    std::size_t at = 0;
    const char* found = nullptr;
#if defined(NIKORIBA_AVX2_SEARCH)
    if (haveAvx2())
        at = findAvx2(data, size, needle, found);
    else
        at = findSse2(data, size, needle, found);
#elif defined(__SSE2__)
    at = findSse2(data, size, needle, found);
#endif
    // When nothing was found, every start below at is ruled out, so the search can go on from
    // there.
    if (found)
        return found;
    // The positions left, fewer than a step unless no scan ran.
    return static_cast<const char*>(::memmem(data + at, size - at, needle.data(), needle.size()));
}
