#include "core/KaoLookup.h"

#include "core/CommonUtil.h"
#include "core/TextFileReader.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A reading can be searched for as "reading TAB" at a line start only when
// every line that yields it starts that way.
bool canSearchDirectly(const std::string& fepKind, const std::string& yomi)
{
    if (fepKind != "IME" && fepKind != "WXG")
        return false;
    if (yomi.empty() || yomi.front() == '\n' || yomi.front() == ';')
        return false;
    return yomi.find_first_of(std::string_view("\t\r\x1A", 3)) == std::string::npos;
}

// The first place the needle occurs, or null. memmem hashes byte pairs, and in
// Shift_JIS readings nearly every pair hashes like one of the needle's, so it
// barely skips. Instead compare the needle's second and last bytes (the last
// is the TAB) at 64 positions per step and check the rare candidates whole.
const char* findNeedle(const char* data, std::size_t size, std::string_view needle)
{
    const std::size_t length = needle.size();
    if (length > size)
        return nullptr;
    std::size_t at = 0;
#if defined(__SSE2__)
    const std::size_t first = length >= 3 ? 1 : 0;
    const std::size_t last = length - 1;
    const __m128i wantFirst = _mm_set1_epi8(needle[first]);
    const __m128i wantLast = _mm_set1_epi8(needle[last]);
    const auto candidates = [&](std::size_t from) {
        const auto* a = reinterpret_cast<const __m128i*>(data + from + first);
        const auto* b = reinterpret_cast<const __m128i*>(data + from + last);
        return _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(a), wantFirst),
                             _mm_cmpeq_epi8(_mm_loadu_si128(b), wantLast));
    };
    for (; at + 64 <= size - length + 1; at += 64) {
        const __m128i c0 = candidates(at);
        const __m128i c1 = candidates(at + 16);
        const __m128i c2 = candidates(at + 32);
        const __m128i c3 = candidates(at + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3))) == 0)
            continue;
        std::uint64_t mask = static_cast<std::uint32_t>(_mm_movemask_epi8(c0))
            | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(c1))) << 16
            | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(c2))) << 32
            | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(c3))) << 48;
        for (; mask != 0; mask &= mask - 1) {
            const char* candidate = data + at + __builtin_ctzll(mask);
            // A byte loop, not memcmp: a call here would make the compiler
            // keep the two patterns in memory for the whole scan.
            std::size_t i = 0;
            while (i < length && candidate[i] == needle[i])
                ++i;
            if (i == length)
                return candidate;
        }
    }
#endif
    return static_cast<const char*>(::memmem(data + at, size - at, needle.data(), length));
}

bool startsLine(std::string_view chunk, std::size_t at)
{
    if (at == 0 || chunk[at - 1] == '\r')
        return true;
    return chunk[at - 1] == '\n' && at >= 2 && chunk[at - 2] == '\r';
}

void addIfWanted(const std::string& fepKind, std::string_view line, const std::string& yomi,
                 std::string& lineYomi, std::string& kao,
                 const std::function<void(const std::string&)>& addKao)
{
    bool kaoWritten = false;
    if (ParseKaoLineView(fepKind, line, lineYomi, kao, &kaoWritten) == OtherLine && kaoWritten
        && lineYomi == yomi)
        addKao(kao);
}

} // namespace

void FindKaoList(const std::string& kaoFile, const std::string& fepKind, const std::string& yomi,
                 const std::function<void(const std::string&)>& addKao)
{
    TextFileReader reader(kaoFile);
    std::string lineYomi;
    std::string kao;

    if (!canSearchDirectly(fepKind, yomi)) {
        while (!reader.eof())
            addIfWanted(fepKind, reader.readLine(), yomi, lineYomi, kao, addKao);
        return;
    }

    const std::string needle = yomi + '\t';
    for (std::string_view chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk()) {
        std::size_t from = 0;
        while (from < chunk.size()) {
            const char* hit = findNeedle(chunk.data() + from, chunk.size() - from, needle);
            if (!hit)
                break;
            const std::size_t at = static_cast<std::size_t>(hit - chunk.data());
            const void* cr = std::memchr(chunk.data() + at, '\r', chunk.size() - at);
            const std::size_t stop = cr ? static_cast<const char*>(cr) - chunk.data() : chunk.size();
            if (startsLine(chunk, at))
                addIfWanted(fepKind, chunk.substr(at, stop - at), yomi, lineYomi, kao, addKao);
            from = stop; // no other line starts before the line end
        }
    }
}
