/*
 * Turns a block into bit masks, one word per 64 bytes with the lowest bit for the first byte, by
 * comparing its bytes with TAB, CR and Ctrl-Z. The constructor picks one of several loops that
 * give the same masks; mark() runs it over the whole words, does a partial last word byte by byte,
 * then clears the marks from the first Ctrl-Z on. The masks stay in the object until the next
 * mark() overwrites them, so one marker handles one block at a time.
 */
#include "core/kaofile/ImeLineMarker.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define NIKORIBA_WIDE_MARKS 1
#include <immintrin.h>
#endif

namespace {

constexpr char kCtrlZ = 0x1A;

// The bytes of a last, partial word; also the whole scan where no vector
// unit is known.
ImeLineMarker::Marks marksOf(const char* bytes, std::size_t count, std::uint64_t& ctrlZs)
{
    // count must be at most 64, since a wider shift is undefined. The four bytes a, TAB, b, CR
    // give stops 10 (bits 1 and 3) and crs 8 (bit 3).
    ImeLineMarker::Marks marks{0, 0};
    ctrlZs = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        marks.crs |= bytes[i] == '\r' ? bit : 0;
        marks.stops |= bytes[i] == '\r' || bytes[i] == '\t' ? bit : 0;
        ctrlZs |= bytes[i] == kCtrlZ ? bit : 0;
    }
    return marks;
}

// Like the vector loops, fills whole words only and returns how many; the caller must do the rest.
// With SSE2 nothing refers to it, hence the attribute.
[[maybe_unused]] std::size_t markPortable(const char* bytes, std::size_t size, ImeLineMarker::Marks* marks,
                                          std::uint64_t* ctrlZs)
{
    std::size_t word = 0;
    // For 130 bytes this does words 0 and 1 and returns 2, leaving 2 bytes.
    for (; (word + 1) * 64 <= size; ++word)
        marks[word] = marksOf(bytes + word * 64, 64, ctrlZs[word]);
    return word;
}

#if defined(__SSE2__)
std::size_t markSse2(const char* bytes, std::size_t size, ImeLineMarker::Marks* marks, std::uint64_t* ctrlZs)
{
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    const auto bits = [](__m128i v) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(v)));
    };
    std::size_t word = 0;
    for (; (word + 1) * 64 <= size; ++word) {
        ImeLineMarker::Marks m{0, 0};
        std::uint64_t z = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i b
                = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + word * 64 + part * 16));
            const __m128i crs = _mm_cmpeq_epi8(b, cr);
            // Each part yields 16 bits, so byte 3 of part 1 lands on bit 19.
            m.crs |= bits(crs) << (16 * part);
            m.stops |= bits(_mm_or_si128(crs, _mm_cmpeq_epi8(b, tab))) << (16 * part);
            z |= bits(_mm_cmpeq_epi8(b, ctrlZ)) << (16 * part);
        }
        marks[word] = m;
        ctrlZs[word] = z;
    }
    return word;
}
#endif

#if defined(NIKORIBA_WIDE_MARKS)
__attribute__((target("avx2"))) std::size_t markAvx2(const char* bytes, std::size_t size,
                                                     ImeLineMarker::Marks* marks, std::uint64_t* ctrlZs)
{
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i ctrlZ = _mm256_set1_epi8(kCtrlZ);
    // A lambda does not take over the target of the function around it, so it names AVX2 itself.
    const auto bits = [](__m256i low, __m256i high) __attribute__((target("avx2")))
    {
        // The mask comes as a signed int: without the unsigned step, a match at byte 31 would
        // spread ones over the upper half.
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low)))
               | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    };
    std::size_t word = 0;
    for (; (word + 1) * 64 <= size; ++word) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + word * 64));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + word * 64 + 32));
        const __m256i crLow = _mm256_cmpeq_epi8(low, cr);
        const __m256i crHigh = _mm256_cmpeq_epi8(high, cr);
        marks[word].crs = bits(crLow, crHigh);
        marks[word].stops = bits(_mm256_or_si256(crLow, _mm256_cmpeq_epi8(low, tab)),
                                 _mm256_or_si256(crHigh, _mm256_cmpeq_epi8(high, tab)));
        ctrlZs[word] = bits(_mm256_cmpeq_epi8(low, ctrlZ), _mm256_cmpeq_epi8(high, ctrlZ));
    }
    return word;
}

__attribute__((target("avx512bw"))) std::size_t markAvx512(const char* bytes, std::size_t size,
                                                           ImeLineMarker::Marks* marks, std::uint64_t* ctrlZs)
{
    const __m512i tab = _mm512_set1_epi8('\t');
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i ctrlZ = _mm512_set1_epi8(kCtrlZ);
    std::size_t word = 0;
    for (; (word + 1) * 64 <= size; ++word) {
        const __m512i b = _mm512_loadu_si512(bytes + word * 64);
        const std::uint64_t crs = _mm512_cmpeq_epi8_mask(b, cr);
        marks[word].crs = crs;
        marks[word].stops = crs | _mm512_cmpeq_epi8_mask(b, tab);
        ctrlZs[word] = _mm512_cmpeq_epi8_mask(b, ctrlZ);
    }
    return word;
}
#endif

ImeLineMarker::MarkWords bestMarkWords()
{
#if defined(NIKORIBA_WIDE_MARKS)
    __builtin_cpu_init();
    // Widest first, since a CPU with AVX-512BW passes the AVX2 test too.
    if (__builtin_cpu_supports("avx512bw"))
        return markAvx512;
    if (__builtin_cpu_supports("avx2"))
        return markAvx2;
#endif
#if defined(__SSE2__)
    return markSse2;
#else
    return markPortable;
#endif
}

} // namespace

ImeLineMarker::ImeLineMarker()
    : m_markWords(bestMarkWords())
{
}

std::size_t ImeLineMarker::mark(std::string_view block)
{
    const std::size_t words = (block.size() + 63) / 64;
    // The vectors only grow, so after a shorter block the words past its end still hold old marks;
    // readers must stop at the size mark() returns.
    if (m_marks.size() < words) {
        m_marks.resize(words);
        m_ctrlZs.resize(words);
    }
    const std::size_t whole = m_markWords(block.data(), block.size(), m_marks.data(), m_ctrlZs.data());
    // True only when the size is no multiple of 64; 1 to 63 bytes are then left.
    if (whole < words)
        m_marks[whole] = marksOf(block.data() + whole * 64, block.size() - whole * 64, m_ctrlZs[whole]);
    for (std::size_t word = 0; word < words; ++word) {
        if (m_ctrlZs[word] == 0)
            continue;
        // Nothing from the first Ctrl-Z on belongs to the file.
        const auto bit = static_cast<unsigned>(__builtin_ctzll(m_ctrlZs[word]));
        // Bit 5 gives 31, keeping bytes 0 to 4; bit 0 gives 0, keeping none.
        const std::uint64_t before = (std::uint64_t{1} << bit) - 1;
        m_marks[word].stops &= before;
        m_marks[word].crs &= before;
        for (std::size_t after = word + 1; after < words; ++after)
            m_marks[after] = {0, 0};
        // Never reset, so it also stays set for later blocks.
        m_sawCtrlZ = true;
        return word * 64 + bit;
    }
    return block.size();
}
