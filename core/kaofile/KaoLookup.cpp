#include "core/kaofile/KaoLookup.h"

#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/MozcFileReader.h"
#include "core/kaofile/TextFileReader.h"
#include "core/text/Cp932.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// AVX2 and AVX-512 scans, chosen at run time by what the CPU has.
#define NIKORIBA_WIDE_SCANS 1
#include <immintrin.h>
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

constexpr char kCtrlZ = 0x1A;

// Judges one step of the search over the 64 positions from at: bit i of
// candidates is set when the needle's two compared bytes match at at + i,
// bit i of ctrlZ when a Ctrl-Z is at at + i + the needle's last offset.
// Returns what the search finds, or null to go on.
inline const char* judgeStep(const char* data, std::size_t at, std::uint64_t candidates, std::uint64_t ctrlZ,
                             std::string_view needle)
{
    const std::size_t length = needle.size();
    // Every byte before the first of these Ctrl-Z was looked at before.
    const std::size_t end = ctrlZ ? at + length - 1 + static_cast<std::size_t>(__builtin_ctzll(ctrlZ))
                                  : static_cast<std::size_t>(-1);
    for (; candidates != 0; candidates &= candidates - 1) {
        const std::size_t from = at + static_cast<std::size_t>(__builtin_ctzll(candidates));
        if (from + length > end)
            break; // this and every later candidate runs into the Ctrl-Z
        // A byte loop, not memcmp: a call here would make the compiler keep
        // the patterns in memory for the whole scan.
        const char* candidate = data + from;
        std::size_t i = 0;
        while (i < length && candidate[i] == needle[i])
            ++i;
        if (i == length)
            return candidate;
    }
    return ctrlZ ? data + end : nullptr;
}

// The byte of the needle compared besides its last: the second, as a
// Shift_JIS reading's first bytes are nearly all 0x82.
std::size_t firstCompared(std::string_view needle)
{
    return needle.size() >= 3 ? 1 : 0;
}

// The two bytes of the needle the scans compare at every position, by
// their offsets in the needle.
struct Compared {
    std::size_t first;
    std::size_t second;
};

#if defined(__SSE2__)
// The reader's copy leaves the block further from the core than the steps
// can wait for: asking for it a few steps ahead takes a fifth off the scan.
constexpr std::size_t kPrefetchAhead = 512;

inline void prefetchAhead(const char* data, std::size_t at, std::size_t size)
{
    _mm_prefetch(data + std::min(at + kPrefetchAhead, size - 1), _MM_HINT_T0);
}

// Each scan takes steps of 64 positions while they fit in the data and
// returns where it stopped, with found set when a step found something.
// With kStopAtCtrlZ, second must be the needle's last byte: the bytes loaded
// for it are also compared with Ctrl-Z.
template<bool kStopAtCtrlZ>
std::size_t scanSse2(const char* data, std::size_t size, std::string_view needle, Compared compared,
                     const char*& found)
{
    const __m128i wantFirst = _mm_set1_epi8(needle[compared.first]);
    const __m128i wantSecond = _mm_set1_epi8(needle[compared.second]);
    const __m128i wantCtrlZ = _mm_set1_epi8(kCtrlZ);
    __m128i candidates[4];
    __m128i ctrlZ[4];
    const auto mask = [](const __m128i(&m)[4]) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(m[i])))
                    << (16 * i);
        return bits;
    };
    std::size_t at = 0;
    for (; at + 64 <= size - needle.size() + 1; at += 64) {
        prefetchAhead(data, at, size);
        for (int i = 0; i < 4; ++i) {
            const char* from = data + at + 16 * i;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + compared.first));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + compared.second));
            candidates[i] = _mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantSecond));
            ctrlZ[i] = kStopAtCtrlZ ? _mm_cmpeq_epi8(b, wantCtrlZ) : _mm_setzero_si128();
        }
        const __m128i any
            = _mm_or_si128(_mm_or_si128(_mm_or_si128(candidates[0], candidates[1]),
                                        _mm_or_si128(candidates[2], candidates[3])),
                           _mm_or_si128(_mm_or_si128(ctrlZ[0], ctrlZ[1]), _mm_or_si128(ctrlZ[2], ctrlZ[3])));
        if (_mm_movemask_epi8(any) == 0)
            continue;
        if ((found = judgeStep(data, at, mask(candidates), mask(ctrlZ), needle)))
            break;
    }
    return at;
}
#endif

#if defined(NIKORIBA_WIDE_SCANS)
template<bool kStopAtCtrlZ>
__attribute__((target("avx2"))) std::size_t
scanAvx2(const char* data, std::size_t size, std::string_view needle, Compared compared, const char*& found)
{
    const __m256i wantFirst = _mm256_set1_epi8(needle[compared.first]);
    const __m256i wantSecond = _mm256_set1_epi8(needle[compared.second]);
    const __m256i wantCtrlZ = _mm256_set1_epi8(kCtrlZ);
    const auto mask = [](__m256i low, __m256i high) __attribute__((target("avx2")))
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low)))
               | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    };
    std::size_t at = 0;
    for (; at + 64 <= size - needle.size() + 1; at += 64) {
        prefetchAhead(data, at, size);
        const char* step = data + at;
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step + compared.first));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step + 32 + compared.first));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step + compared.second));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step + 32 + compared.second));
        const __m256i c0
            = _mm256_and_si256(_mm256_cmpeq_epi8(a0, wantFirst), _mm256_cmpeq_epi8(b0, wantSecond));
        const __m256i c1
            = _mm256_and_si256(_mm256_cmpeq_epi8(a1, wantFirst), _mm256_cmpeq_epi8(b1, wantSecond));
        const __m256i z0 = kStopAtCtrlZ ? _mm256_cmpeq_epi8(b0, wantCtrlZ) : _mm256_setzero_si256();
        const __m256i z1 = kStopAtCtrlZ ? _mm256_cmpeq_epi8(b1, wantCtrlZ) : _mm256_setzero_si256();
        const __m256i any = _mm256_or_si256(_mm256_or_si256(c0, c1), _mm256_or_si256(z0, z1));
        if (_mm256_testz_si256(any, any))
            continue;
        if ((found = judgeStep(data, at, mask(c0, c1), mask(z0, z1), needle)))
            break;
    }
    return at;
}

template<bool kStopAtCtrlZ>
__attribute__((target("avx512bw"))) std::size_t
scanAvx512(const char* data, std::size_t size, std::string_view needle, Compared compared, const char*& found)
{
    const __m512i wantFirst = _mm512_set1_epi8(needle[compared.first]);
    const __m512i wantSecond = _mm512_set1_epi8(needle[compared.second]);
    const __m512i wantCtrlZ = _mm512_set1_epi8(kCtrlZ);
    std::size_t at = 0;
    for (; at + 64 <= size - needle.size() + 1; at += 64) {
        prefetchAhead(data, at, size);
        const __m512i a = _mm512_loadu_si512(data + at + compared.first);
        const __m512i b = _mm512_loadu_si512(data + at + compared.second);
        const __mmask64 candidates
            = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a, wantFirst), b, wantSecond);
        const __mmask64 ctrlZ = kStopAtCtrlZ ? _mm512_cmpeq_epi8_mask(b, wantCtrlZ) : 0;
        if ((candidates | ctrlZ) == 0)
            continue;
        if ((found = judgeStep(data, at, candidates, ctrlZ, needle)))
            break;
    }
    return at;
}
#endif

KaoSearch bestSearch()
{
#if defined(NIKORIBA_WIDE_SCANS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        return KaoSearch::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return KaoSearch::Avx2;
#endif
#if defined(__SSE2__)
    return KaoSearch::Sse2;
#else
    return KaoSearch::Portable;
#endif
}

KaoSearch& currentSearch()
{
    static KaoSearch search = bestSearch();
    return search;
}

// Runs the steps of the search chosen; returns where they stopped, 0 when
// none ran.
template<bool kStopAtCtrlZ>
std::size_t scanSteps(const char* data, std::size_t size, std::string_view needle,
                      [[maybe_unused]] Compared compared, const char*& found)
{
    found = nullptr;
    switch (currentSearch()) {
#if defined(NIKORIBA_WIDE_SCANS)
    case KaoSearch::Avx512:
        return scanAvx512<kStopAtCtrlZ>(data, size, needle, compared, found);
    case KaoSearch::Avx2:
        return scanAvx2<kStopAtCtrlZ>(data, size, needle, compared, found);
#endif
#if defined(__SSE2__)
    case KaoSearch::Sse2:
        return scanSse2<kStopAtCtrlZ>(data, size, needle, compared, found);
#endif
    default:
        return 0;
    }
}

// The first Ctrl-Z or the first place the needle occurs, whichever comes
// first, or null; the needle holds no Ctrl-Z. memmem hashes byte pairs, and in
// Shift_JIS readings nearly every pair hashes like one of the needle's, so it
// barely skips. Instead the scans compare two bytes of the needle, the one at
// first (for a Shift_JIS reading its second) and the last (the closing TAB),
// at 64 positions per step and check the rare candidates whole. The bytes
// loaded for the last are also compared with Ctrl-Z, which saves the reader a
// pass over the block.
const char* findNeedleOrCtrlZ(const char* data, std::size_t size, std::string_view needle, std::size_t first)
{
    const std::size_t length = needle.size();
    if (length > size)
        return static_cast<const char*>(std::memchr(data, kCtrlZ, size));
    // The steps look for Ctrl-Z from the offset of the needle's last byte on.
    if (const void* ctrlZ = std::memchr(data, kCtrlZ, length - 1))
        return static_cast<const char*>(ctrlZ);
    const char* found = nullptr;
    const std::size_t at = scanSteps<true>(data, size, needle, {first, length - 1}, found);
    if (found)
        return found;
    // The positions left, fewer than a step unless no scan ran. Looking for
    // Ctrl-Z only before the needle keeps repeated calls on one chunk linear.
    const auto* hit = static_cast<const char*>(::memmem(data + at, size - at, needle.data(), length));
    const std::size_t stop = hit ? static_cast<std::size_t>(hit - data) : size;
    if (const void* ctrlZ = std::memchr(data + at, kCtrlZ, stop - at))
        return static_cast<const char*>(ctrlZ);
    return hit;
}

// The first place the needle occurs, or null; the same steps with any two
// bytes compared and no Ctrl-Z.
const char* findNeedle(const char* data, std::size_t size, std::string_view needle, Compared compared)
{
    if (needle.size() > size)
        return nullptr;
    const char* found = nullptr;
    const std::size_t at = scanSteps<false>(data, size, needle, compared, found);
    if (found)
        return found;
    return static_cast<const char*>(::memmem(data + at, size - at, needle.data(), needle.size()));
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

// A "Mozc" file is UTF-8, while the reading comes in code page 932 as the
// category file holds it. Converting every line's reading would cost far more
// than the read, so the reading's text is searched for instead. A line may
// spell each look-alike either way (～ or 〜), so the search looks for the
// longest piece of the text that every matching line holds as it stands: the
// text up to the first look-alike at a line start, a piece between two, or
// the text after the last one together with the TAB ending the reading.
struct MozcNeedle {
    std::string bytes;
    bool atLineStart = false;
};

MozcNeedle chooseMozcNeedle(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t lookAlike = 0;
        for (const auto& [typed, filed] : Cp932LookAlikes()) {
            if (text.substr(i, filed.size()) == filed)
                lookAlike = filed.size();
        }
        if (lookAlike == 0) {
            ++i;
            continue;
        }
        pieces.push_back(text.substr(from, i - from));
        i += lookAlike;
        from = i;
    }
    pieces.push_back(text.substr(from));
    if (pieces.size() == 1)
        return {std::string(text) + '\t', true};
    MozcNeedle best{std::string(pieces.front()), true};
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::string bytes(pieces[i]);
        if (i + 1 == pieces.size())
            bytes += '\t';
        if (bytes.size() > best.bytes.size())
            best = {std::move(bytes), false};
    }
    return best;
}

// In UTF-8 kana and kanji the third byte tells characters apart, the first
// two hardly; and a TAB follows the reading and the face of every line. So
// the scan compares the third byte and the last byte of the text, where the
// needle is long enough to have them apart, else its last byte.
Compared mozcCompared(std::string_view needle)
{
    const std::size_t last = needle.size() - 1;
    const std::size_t first = needle.size() >= 4 ? 2 : firstCompared(needle);
    const bool endsWithTab = needle.back() == '\t';
    return {first, endsWithTab && last - 1 > first ? last - 1 : last};
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// Passes on the face of a "Mozc" entry whose reading is filed as text.
void addIfFiledAs(std::string_view line, const std::string& text, std::string& lineYomi, std::string& kao,
                  const std::function<void(const std::string&)>& addKao)
{
    bool kaoWritten = false;
    // Mapping never makes a reading shorter.
    if (ParseKaoLineView("Mozc", line, lineYomi, kao, &kaoWritten) == OtherLine && kaoWritten
        && lineYomi.size() <= text.size() && MapToCp932Forms(lineYomi) == text)
        addKao(kao);
}

void findMozcKaoList(const std::string& kaoFile, const std::string& yomi,
                     const std::function<void(const std::string&)>& addKao)
{
    MozcFileReader reader(kaoFile);
    std::string lineYomi;
    std::string kao;

    // A reading is filed as yomi exactly when it maps to yomi's text and that
    // text converts back to yomi. Bytes that do not decode, or the second
    // code of a character, are never written for a reading; a reading holds
    // no TAB or line end. Such a yomi finds nothing, but the file is still
    // read, so that it fails as it would for any reading.
    const std::string text = Cp932ToUtf8(yomi);
    std::string filed;
    if (text.empty() || !Utf8ToCp932(text, filed) || filed != yomi || MapToCp932Forms(text) != text
        || text.find_first_of("\t\r\n") != std::string::npos) {
        while (!reader.readChunk().empty()) {}
        return;
    }

    const MozcNeedle needle = chooseMozcNeedle(text);
    // Too short to skip lines by (a text of look-alikes alone): every line
    // is parsed.
    if (needle.bytes.size() < 2) {
        while (!reader.eof())
            addIfFiledAs(reader.readLine(), text, lineYomi, kao, addKao);
        return;
    }

    const Compared compared = mozcCompared(needle.bytes);
    for (std::string_view chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk()) {
        std::size_t from = 0;
        while (from < chunk.size()) {
            const char* hit = findNeedle(chunk.data() + from, chunk.size() - from, needle.bytes, compared);
            if (!hit)
                break;
            const std::size_t at = static_cast<std::size_t>(hit - chunk.data());
            std::size_t stop = at + needle.bytes.size();
            while (stop < chunk.size() && !isLineEnd(chunk[stop]))
                ++stop;
            std::size_t start = at;
            if (!needle.atLineStart) {
                while (start > 0 && !isLineEnd(chunk[start - 1]))
                    --start;
            }
            if (start == 0 || isLineEnd(chunk[start - 1]))
                addIfFiledAs(chunk.substr(start, stop - start), text, lineYomi, kao, addKao);
            from = stop; // no other line starts before the line end
        }
    }
}

} // namespace

void FindKaoList(const std::string& kaoFile, const std::string& fepKind, const std::string& yomi,
                 const std::function<void(const std::string&)>& addKao)
{
    if (fepKind == "Mozc") {
        findMozcKaoList(kaoFile, yomi, addKao);
        return;
    }
    TextFileReader reader(kaoFile);
    std::string lineYomi;
    std::string kao;

    if (!canSearchDirectly(fepKind, yomi)) {
        while (!reader.eof())
            addIfWanted(fepKind, reader.readLine(), yomi, lineYomi, kao, addKao);
        return;
    }

    // The reader leaves the Ctrl-Z to the search, which looks at every byte.
    const std::string needle = yomi + '\t';
    for (std::string_view chunk = reader.readChunkUncut(); !chunk.empty(); chunk = reader.readChunkUncut()) {
        std::size_t from = 0;
        while (from < chunk.size()) {
            const char* hit
                = findNeedleOrCtrlZ(chunk.data() + from, chunk.size() - from, needle, firstCompared(needle));
            if (!hit)
                break;
            if (*hit == kCtrlZ)
                return;
            const std::size_t at = static_cast<std::size_t>(hit - chunk.data());
            std::size_t stop = at + needle.size();
            while (stop < chunk.size() && chunk[stop] != '\r' && chunk[stop] != kCtrlZ)
                ++stop;
            if (startsLine(chunk, at))
                addIfWanted(fepKind, chunk.substr(at, stop - at), yomi, lineYomi, kao, addKao);
            if (stop < chunk.size() && chunk[stop] == kCtrlZ)
                return;
            from = stop; // no other line starts before the line end
        }
    }
}

std::vector<KaoSearch> AvailableKaoSearches()
{
    std::vector<KaoSearch> searches{KaoSearch::Portable};
    for (const KaoSearch search : {KaoSearch::Sse2, KaoSearch::Avx2, KaoSearch::Avx512}) {
        if (search <= bestSearch())
            searches.push_back(search);
    }
    return searches;
}

void UseKaoSearch(KaoSearch search)
{
    currentSearch() = search;
}
