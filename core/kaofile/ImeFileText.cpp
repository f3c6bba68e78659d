#include "core/kaofile/ImeFileText.h"

#include "core/io/FileError.h"
#include "core/search/ParallelFor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) && defined(__GNUC__)
#define NIKORIBA_WIDE_LOOK 1
#include <immintrin.h>
#endif

namespace {

// How many different last bytes the codes of one look may have: each
// costs a compare of every byte where bytes cannot be looked up in a table.
constexpr std::size_t kMostLastBytes = 8;

// A block stays in the cache between its read and its look.
constexpr std::size_t kBlockSize = 256 * 1024;
// Read past a block's end, for the end of its last line.
constexpr std::size_t kMargin = 4096;
constexpr char kCtrlZ = 0x1A;

// What a byte may be, one bit each.
constexpr std::uint8_t kAlone = 1; // a one-byte code
constexpr std::uint8_t kPair = 2;  // the last byte of a two-byte code
constexpr std::uint8_t kLead = 4;  // a byte that starts a two-byte code (0x81-0x9F, 0xE0-0xFC)
constexpr std::uint8_t kEnd = 8;   // Ctrl-Z
constexpr std::uint8_t kCr = 16;
constexpr std::uint8_t kTrail = 32; // a byte that can end a two-byte code (0x40-0x7E, 0x80-0xFC)
constexpr std::uint8_t kFirst = 64; // the first byte of a two-byte code
constexpr std::uint8_t kLf = 128;

// Of 64 bytes, bit i for byte i.
struct Masks {
    std::uint64_t alone;
    std::uint64_t pair;
    std::uint64_t leads;
    std::uint64_t ends;
    std::uint64_t crs;
    std::uint64_t trails;
    std::uint64_t firsts;
    std::uint64_t lfs;
};

using Where = ImeFileText::Where;

struct Codes {
    alignas(64) std::array<std::uint8_t, 256> classes{};
    // For a two-byte code's last byte: the bytes it may follow.
    std::array<std::array<std::uint64_t, 4>, 256> after{};
    std::vector<unsigned char> aloneBytes;
    std::vector<unsigned char> pairBytes;
    // For a first look at line starts, three tables looked up by a byte's
    // low seven bits, so that each entry stands for two bytes: what passes
    // is looked at again.
    alignas(64) std::array<std::uint8_t, 128> startHere{}; // bit 0: a first byte; bit 1: a one-byte code
    alignas(64) std::array<std::uint8_t, 128> startNext{}; // bit 0: a last byte
    alignas(64) std::array<std::uint8_t, 128> startPrev{}; // all bits: a CR or an LF

    explicit Codes(const std::vector<std::string>& codes)
    {
        for (const std::string& code : codes) {
            if (code.empty() || code.size() > 2)
                throw std::invalid_argument("a code takes one or two bytes");
            const auto last = static_cast<unsigned char>(code.back());
            auto& bytes = code.size() == 1 ? aloneBytes : pairBytes;
            if (std::find(bytes.begin(), bytes.end(), last) == bytes.end())
                bytes.push_back(last);
            if (code.size() == 1) {
                classes[last] |= kAlone;
            } else {
                classes[last] |= kPair;
                const auto first = static_cast<unsigned char>(code.front());
                classes[first] |= kFirst;
                after[last][first / 64] |= std::uint64_t{1} << (first % 64);
            }
        }
        if (aloneBytes.size() + pairBytes.size() > kMostLastBytes)
            throw std::invalid_argument("too many last bytes to look for at once");
        for (std::size_t byte = 0x81; byte <= 0xFC; ++byte)
            classes[byte] |= byte <= 0x9F || byte >= 0xE0 ? kLead : 0;
        for (std::size_t byte = 0x40; byte <= 0xFC; ++byte)
            classes[byte] |= byte != 0x7F ? kTrail : 0;
        classes[static_cast<unsigned char>(kCtrlZ)] |= kEnd;
        classes['\r'] |= kCr;
        classes['\n'] |= kLf;
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::size_t low = byte & 0x7F;
            startHere[low] |= (classes[byte] & kFirst ? 1 : 0) | (classes[byte] & kAlone ? 2 : 0);
            startNext[low] |= classes[byte] & kPair ? 1 : 0;
            startPrev[low] |= classes[byte] & (kCr | kLf) ? 0xFF : 0;
        }
    }

    bool startsCode(const char* bytes, std::size_t available) const
    {
        const auto first = static_cast<unsigned char>(bytes[0]);
        if (classes[first] & kAlone)
            return true;
        return available >= 2 && (classes[first] & kFirst)
               && follows(static_cast<unsigned char>(bytes[1]), first);
    }

    bool follows(unsigned char last, unsigned char before) const
    {
        return (after[last][before / 64] >> (before % 64)) & 1;
    }

    // One byte at a time, for CPUs without wide registers and for the
    // last bytes of a range.
    Masks portable(const char* bytes, std::size_t count) const
    {
        Masks masks{};
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t cls = classes[static_cast<unsigned char>(bytes[i])];
            const std::uint64_t bit = std::uint64_t{1} << i;
            masks.alone |= cls & kAlone ? bit : 0;
            masks.pair |= cls & kPair ? bit : 0;
            masks.leads |= cls & kLead ? bit : 0;
            masks.ends |= cls & kEnd ? bit : 0;
            masks.crs |= cls & kCr ? bit : 0;
            masks.trails |= cls & kTrail ? bit : 0;
            masks.firsts |= cls & kFirst ? bit : 0;
            masks.lfs |= cls & kLf ? bit : 0;
        }
        return masks;
    }
};

// Bit i of the result: byte i of a 64-byte word is the second byte of a
// two-byte code, if it is a byte that can be one. Every lead byte can, so a
// run of them after any other byte pairs up from its start, and after an
// odd run the next byte ends the last pair if it can. carry: byte 0 is
// such a second byte; set to whether byte 64 is.
[[gnu::always_inline]] inline std::uint64_t secondBytes(std::uint64_t leads, std::uint64_t& carry)
{
    constexpr std::uint64_t kEven = 0x5555555555555555u;
    const std::uint64_t starts = leads & ~(leads << 1);
    // A run that goes on from the word before starts on the other side
    // when byte 0 is a second byte.
    const std::uint64_t evenSide = kEven ^ carry;
    const std::uint64_t evenStarts = starts & evenSide;
    const std::uint64_t oddStarts = starts & ~evenSide;
    // Adding a run's start bit clears the run: what is cleared is the run.
    const std::uint64_t evenRuns = leads & ~(leads + evenStarts);
    const std::uint64_t oddRuns = leads & ~(leads + oddStarts);
    const std::uint64_t seconds = ((evenRuns << 1) & ~kEven) | ((oddRuns << 1) & kEven) | carry;
    carry = (oddRuns >> 63) & 1;
    return seconds;
}

using Look = ImeFileText::Look;

Look widestLook()
{
#if defined(NIKORIBA_WIDE_LOOK)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"))
        return Look::Vbmi;
    if (__builtin_cpu_supports("avx2"))
        return Look::Avx2;
#endif
    return Look::Portable;
}

std::atomic<Look>& currentLook()
{
    static std::atomic<Look> look = widestLook();
    return look;
}

// One block: the bytes of the lines that start in it, and the lines taken
// from them.
class Block
{
public:
    Block(const Codes& codes, Where where, int fd, const std::string& path, std::size_t fileSize,
          std::size_t index)
        : m_codes(codes)
        , m_where(where)
        , m_fd(fd)
        , m_path(path)
        , m_fileSize(fileSize)
    {
        const std::size_t from = index * kBlockSize;
        const std::size_t to = std::min(fileSize, from + kBlockSize);
        // The bytes before tell whether a line starts at the block's start;
        // a whole cache line of them keeps the copy from the kernel aligned,
        // which is about three times as fast.
        m_base = from >= 64 ? from - 64 : 0;
        m_read = m_base;
        m_capacity = to - m_base + kMargin;
        if (m_buffer.capacity < m_capacity)
            m_buffer.allocate(m_capacity);
        m_capacity = m_buffer.capacity;
        readTo(std::min(fileSize, to + kMargin));
        // The block takes the lines that start in it, up to where the
        // first line of the next one starts.
        const std::size_t start = from == 0 ? 0 : lineStartFrom(from, to);
        if (start >= to)
            return;
        if (where == Where::LineStart)
            lookAtStarts(start, lineStartFrom(to, fileSize));
        else
            look(start, lineStartFrom(to, fileSize));
    }

    ImeFileText::Lines lines;
    bool endsFile = false; // a Ctrl-Z was met

private:
    char at(std::size_t position) const { return m_buffer.data[position - m_base]; }
    const char* bytesAt(std::size_t position) const { return m_buffer.data + (position - m_base); }

    // Reads until position is in the buffer or the file ends.
    void readTo(std::size_t end)
    {
        end = std::min(end, m_fileSize);
        if (end <= m_read)
            return;
        if (end - m_base > m_capacity) {
            const std::size_t capacity = std::max(m_capacity * 2, end - m_base);
            Buffer grown;
            grown.allocate(capacity);
            if (m_read > m_base)
                std::memcpy(grown.data, m_buffer.data, m_read - m_base);
            m_buffer = std::move(grown);
            m_capacity = capacity;
        }
        while (m_read < end) {
            const ssize_t n
                = ::pread(m_fd, m_buffer.data + (m_read - m_base), end - m_read, static_cast<off_t>(m_read));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw FileError::fromErrno(errno, m_path);
            if (n == 0) {
                m_fileSize = m_read; // the file got shorter since it was measured
                break;
            }
            m_read += static_cast<std::size_t>(n);
        }
    }

    // The first place at or after from, and before limit, where a line
    // starts: after a CR, and after the LF of a CR LF. limit if none.
    std::size_t lineStartFrom(std::size_t from, std::size_t limit)
    {
        for (std::size_t cr = from >= 2 ? from - 2 : 0;; ++cr) {
            if (cr >= m_read)
                readTo(m_read + kMargin);
            if (cr >= limit || cr >= m_read)
                return limit; // none before limit, or the file ended first
            if (at(cr) != '\r')
                continue;
            std::size_t start = cr + 1;
            if (start >= m_read)
                readTo(start + 1);
            if (start < m_read && at(start) == '\n')
                ++start;
            if (start >= from)
                return std::min(start, limit);
        }
    }

    // The masks of count whole words from position on, into out: those a
    // look for m_where needs.
    void masksOf(std::size_t position, std::size_t count, Masks* out) const
    {
        const char* bytes = m_buffer.data + (position - m_base);
#if defined(NIKORIBA_WIDE_LOOK)
        if (m_look == Look::Vbmi) {
            if (m_where == Where::LineStart)
                vbmi<Where::LineStart>(bytes, count, out);
            else
                vbmi<Where::Anywhere>(bytes, count, out);
            return;
        }
        if (m_look == Look::Avx2) {
            if (m_where == Where::LineStart)
                avx2Starts(bytes, count, out);
            else
                avx2(bytes, count, out);
            return;
        }
#endif
        for (std::size_t i = 0; i < count; ++i)
            out[i] = m_codes.portable(bytes + 64 * i, 64);
    }

#if defined(NIKORIBA_WIDE_LOOK)
    // Every byte looked up in the table of its classes, however many codes.
    [[gnu::always_inline]] __attribute__((target("avx512bw,avx512vbmi"))) static inline std::uint64_t
    testVbmi(const __m512i& classes, std::uint8_t bit)
    {
        return _mm512_test_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(bit)));
    }

    template<Where where>
    __attribute__((target("avx512bw,avx512vbmi"))) void vbmi(const char* bytes, std::size_t count,
                                                             Masks* out) const
    {
        const std::uint8_t* classes = m_codes.classes.data();
        const __m512i low0 = _mm512_load_si512(classes);
        const __m512i low1 = _mm512_load_si512(classes + 64);
        const __m512i high0 = _mm512_load_si512(classes + 128);
        const __m512i high1 = _mm512_load_si512(classes + 192);
        for (std::size_t i = 0; i < count; ++i) {
            const __m512i word = _mm512_loadu_si512(bytes + 64 * i);
            // The low seven bits pick from two tables; the top bit, which two.
            const __m512i cls = _mm512_mask_blend_epi8(_mm512_movepi8_mask(word),
                                                       _mm512_permutex2var_epi8(low0, word, low1),
                                                       _mm512_permutex2var_epi8(high0, word, high1));
            Masks& masks = out[i];
            masks.alone = testVbmi(cls, kAlone);
            masks.pair = testVbmi(cls, kPair);
            masks.ends = testVbmi(cls, kEnd);
            masks.crs = testVbmi(cls, kCr);
            if constexpr (where == Where::LineStart) {
                masks.firsts = testVbmi(cls, kFirst);
                masks.lfs = testVbmi(cls, kLf);
                masks.leads = masks.trails = 0;
            } else {
                masks.leads = testVbmi(cls, kLead);
                masks.trails = testVbmi(cls, kTrail);
                masks.firsts = masks.lfs = 0;
            }
        }
    }

    __attribute__((target("avx2"))) static std::uint64_t anyAvx2(__m256i low, __m256i high,
                                                                 const std::vector<unsigned char>& wanted)
    {
        __m256i foundLow = _mm256_setzero_si256();
        __m256i foundHigh = _mm256_setzero_si256();
        for (const unsigned char byte : wanted) {
            const __m256i each = _mm256_set1_epi8(static_cast<char>(byte));
            foundLow = _mm256_or_si256(foundLow, _mm256_cmpeq_epi8(low, each));
            foundHigh = _mm256_or_si256(foundHigh, _mm256_cmpeq_epi8(high, each));
        }
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(foundLow))
               | std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(foundHigh))} << 32;
    }

    __attribute__((target("avx2"))) static std::uint64_t equalAvx2(__m256i low, __m256i high, char byte)
    {
        const __m256i each = _mm256_set1_epi8(byte);
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, each)))
               | std::uint64_t{static_cast<std::uint32_t>(
                     _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, each)))}
                     << 32;
    }

    // With bit 5 flipped the lead bytes are one range, 0xA1 to 0xDC.
    __attribute__((target("avx2"))) static std::uint32_t leadsHalfAvx2(__m256i bytes)
    {
        const __m256i x = _mm256_sub_epi8(_mm256_xor_si256(bytes, _mm256_set1_epi8(0x20)),
                                          _mm256_set1_epi8(static_cast<char>(0xA1)));
        const __m256i in = _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(0xDC - 0xA1)), x);
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(in));
    }

    // 0x40 to 0xFC but 0x7F.
    __attribute__((target("avx2"))) static std::uint32_t trailsHalfAvx2(__m256i bytes)
    {
        const __m256i x = _mm256_sub_epi8(bytes, _mm256_set1_epi8(0x40));
        const __m256i in
            = _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(static_cast<char>(0xFC - 0x40))), x);
        const __m256i del = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(0x7F));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(del, in)));
    }

    __attribute__((target("avx2"))) void avx2(const char* bytes, std::size_t count, Masks* out) const
    {
        for (std::size_t i = 0; i < count; ++i) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * i));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * i + 32));
            out[i] = {anyAvx2(low, high, m_codes.aloneBytes),
                      anyAvx2(low, high, m_codes.pairBytes),
                      leadsHalfAvx2(low) | std::uint64_t{leadsHalfAvx2(high)} << 32,
                      equalAvx2(low, high, kCtrlZ),
                      equalAvx2(low, high, '\r'),
                      trailsHalfAvx2(low) | std::uint64_t{trailsHalfAvx2(high)} << 32,
                      0,
                      0};
        }
    }

    // Any lead byte stands for the first byte of a code: what the masks
    // let through is checked byte by byte.
    __attribute__((target("avx2"))) void avx2Starts(const char* bytes, std::size_t count, Masks* out) const
    {
        for (std::size_t i = 0; i < count; ++i) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * i));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * i + 32));
            Masks& masks = out[i];
            masks.alone = anyAvx2(low, high, m_codes.aloneBytes);
            masks.pair = anyAvx2(low, high, m_codes.pairBytes);
            masks.ends = equalAvx2(low, high, kCtrlZ);
            masks.crs = equalAvx2(low, high, '\r');
            masks.firsts = leadsHalfAvx2(low) | std::uint64_t{leadsHalfAvx2(high)} << 32;
            masks.lfs = equalAvx2(low, high, '\n');
            masks.leads = masks.trails = 0;
        }
    }
#endif

    void take(std::size_t start, std::size_t end, bool starting)
    {
        std::string& into = starting ? lines.starting : lines.others;
        into.append(m_buffer.data + (start - m_base), end - start).append("\r\n");
    }

    // The line starts of the word at position: after a CR, or after the LF
    // of a CR LF. The bytes before a block's first line are in the buffer,
    // so no word needs the one before it.
    std::uint64_t lineStartsOf(std::size_t position, const Masks& masks) const
    {
        if (position == 0)
            return lineStartsOf(0, 0, masks) | 1;
        const std::uint64_t crBefore = at(position - 1) == '\r';
        const std::uint64_t crLfBefore
            = position >= m_base + 2 && at(position - 2) == '\r' && at(position - 1) == '\n';
        return lineStartsOf(crBefore, crLfBefore, masks);
    }

    // afterCr holds the CRs shifted on by one, with the byte before the
    // word's; crLfBefore, whether the word comes after a CR LF.
    static std::uint64_t lineStartsOf(std::uint64_t crBefore, std::uint64_t crLfBefore, const Masks& masks)
    {
        const std::uint64_t afterCr = (masks.crs << 1) | crBefore;
        const std::uint64_t afterCrLf = afterCr & masks.lfs;
        return (afterCr & ~masks.lfs) | (afterCrLf << 1) | crLfBefore;
    }

    // A one-byte code, or a first byte before a last one; the last byte of
    // the word is checked with the next.
    static std::uint64_t codeStarts(const Masks& masks)
    {
        return masks.alone | (masks.firsts & ((masks.pair >> 1) | std::uint64_t{1} << 63));
    }

    // The first whole word from word on whose lines may start with a code,
    // or that holds a Ctrl-Z; else where whole words end. Most words have
    // neither, and the fewer steps each takes the better: no step waits for
    // the one before.
    std::size_t skipQuiet(std::size_t word, std::size_t end) const
    {
        if (word < m_base + 2)
            return word; // the file's first word: no bytes before it
#if defined(NIKORIBA_WIDE_LOOK)
        if (m_look == Look::Vbmi)
            return skipVbmi(word, end);
        if (m_look == Look::Avx2)
            return skipAvx2(word, end);
#endif
        return skipPortable(word, end);
    }

    // The top bit of each of 8 bytes that equals byte.
    static std::uint64_t equalBytes(std::uint64_t bytes, unsigned char byte)
    {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
        const std::uint64_t x = bytes ^ (0x0101010101010101u * byte);
        return ~(((x & kLow7) + kLow7) | x) & ~kLow7;
    }

    // Whether a code may start at bytes, from the tables: a one-byte code,
    // or a first byte before a last one.
    bool mayStartCode(const char* bytes) const
    {
        const auto here = m_codes.startHere[static_cast<unsigned char>(bytes[0]) & 0x7F];
        const auto next = m_codes.startNext[static_cast<unsigned char>(bytes[1]) & 0x7F];
        return ((here & 2) | (here & next & 1)) != 0;
    }

    // Eight bytes at a time in a 64-bit register: the line ends and the
    // Ctrl-Z, and the bytes after each line end looked up in the tables.
    std::size_t skipPortable(std::size_t word, std::size_t end) const
    {
        if (end - word < 64 || word + 66 > m_read)
            return word;
        // The line end before the first word was not looked at.
        if ((*bytesAt(word - 1) == '\r' || *bytesAt(word - 1) == '\n') && mayStartCode(bytesAt(word)))
            return word;
        for (; end - word >= 64 && word + 66 <= m_read; word += 64) {
            for (std::size_t at = word; at < word + 64; at += 8) {
                std::uint64_t bytes;
                std::memcpy(&bytes, bytesAt(at), 8);
                if constexpr (std::endian::native == std::endian::big)
                    bytes = __builtin_bswap64(bytes); // the first byte lowest
                if (equalBytes(bytes, kCtrlZ) != 0)
                    return word;
                for (std::uint64_t ends = equalBytes(bytes, '\r') | equalBytes(bytes, '\n'); ends != 0;
                     ends &= ends - 1) {
                    const std::size_t start = at + static_cast<std::size_t>(std::countr_zero(ends)) / 8 + 1;
                    if (mayStartCode(bytesAt(start)))
                        return start < word + 64 ? word : word + 64;
                }
            }
        }
        return word;
    }

#if defined(NIKORIBA_WIDE_LOOK)
    // A table of 128 bytes, looked up by the low seven bits of each byte.
    [[gnu::always_inline]] __attribute__((target("avx512bw,avx512vbmi"))) static inline __m512i
    lookUpVbmi(const std::array<std::uint8_t, 128>& table, const char* bytes)
    {
        return _mm512_permutex2var_epi8(
            _mm512_load_si512(table.data()), _mm512_loadu_si512(bytes), _mm512_load_si512(table.data() + 64));
    }

    // Three look-ups and a test of 64 bytes: the byte before each is a CR
    // or an LF, and it is a one-byte code or a first byte before a last.
    __attribute__((target("avx512bw,avx512vbmi"))) std::size_t skipVbmi(std::size_t word,
                                                                        std::size_t end) const
    {
        const __m512i ctrlZ = _mm512_set1_epi8(kCtrlZ);
        const __m512i firstBit = _mm512_set1_epi8(1);
        // The byte after the word is read too, and must be the file's.
        for (; end - word >= 64 && word + 64 < m_read; word += 64) {
            const __m512i here = lookUpVbmi(m_codes.startHere, bytesAt(word));
            const __m512i next = lookUpVbmi(m_codes.startNext, bytesAt(word + 1));
            const __m512i prev = lookUpVbmi(m_codes.startPrev, bytesAt(word - 1));
            // Bit 0: here's and next's bit 0; bit 1: here's bit 1.
            const __m512i code = _mm512_ternarylogic_epi32(here, next, firstBit, 0xD0);
            const std::uint64_t found = _mm512_test_epi8_mask(code, prev);
            const std::uint64_t ends = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(bytesAt(word)), ctrlZ);
            if (found | ends)
                break;
        }
        return word;
    }

    [[gnu::always_inline]] __attribute__((target("avx2"))) static inline __m256i loadAvx2(const char* bytes)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    }

    __attribute__((target("avx2"))) std::size_t skipAvx2(std::size_t word, std::size_t end) const
    {
        for (; end - word >= 64; word += 64) {
            Masks masks;
            avx2Starts(bytesAt(word), 1, &masks);
            const std::uint64_t crBefore
                = equalAvx2(loadAvx2(bytesAt(word - 1)), loadAvx2(bytesAt(word + 31)), '\r');
            const std::uint64_t crTwoBefore
                = equalAvx2(loadAvx2(bytesAt(word - 2)), loadAvx2(bytesAt(word + 30)), '\r');
            const std::uint64_t lfBefore
                = equalAvx2(loadAvx2(bytesAt(word - 1)), loadAvx2(bytesAt(word + 31)), '\n');
            const std::uint64_t starts = (crBefore & ~masks.lfs) | (crTwoBefore & lfBefore);
            if ((starts & codeStarts(masks)) | masks.ends)
                break;
        }
        return word;
    }
#endif

    // Looks at the first bytes of the lines in [start, end), 64 bytes a
    // step, and takes the lines that start with a code.
    void lookAtStarts(std::size_t start, std::size_t end)
    {
        readTo(end + 1); // the byte after a code's first byte
        end = std::min(end, m_read);
        bool pending = false; // a line taken whose CR is still ahead
        std::size_t pendingStart = 0;
        for (std::size_t word = start; word < end; word += 64) {
            if (!pending) {
                word = skipQuiet(word, end);
                if (word >= end)
                    break;
            }
            const std::size_t count = std::min<std::size_t>(64, end - word);
            Masks masks;
            if (count == 64)
                masksOf(word, 1, &masks);
            else
                masks = m_codes.portable(m_buffer.data + (word - m_base), count);
            std::uint64_t valid = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
            if (masks.ends & valid) {
                valid &= (std::uint64_t{1} << std::countr_zero(masks.ends & valid)) - 1;
                endsFile = true;
            }
            const std::uint64_t crs = masks.crs & valid;
            std::uint64_t found = lineStartsOf(word, masks) & codeStarts(masks) & valid;
            if (pending && crs != 0) {
                take(pendingStart, word + static_cast<std::size_t>(std::countr_zero(crs)), true);
                pending = false;
            }
            // Every line start of the word comes after the pending line's CR.
            while (found != 0) {
                const int bit = std::countr_zero(found);
                found &= found - 1;
                const std::size_t from = word + static_cast<std::size_t>(bit);
                if (!m_codes.startsCode(m_buffer.data + (from - m_base), std::min(end + 1, m_read) - from))
                    continue;
                const std::uint64_t above = crs & ~((std::uint64_t{2} << bit) - 1);
                if (above == 0) {
                    pending = true;
                    pendingStart = from;
                    break;
                }
                take(from, word + static_cast<std::size_t>(std::countr_zero(above)), true);
            }
            if (endsFile) {
                end = word + static_cast<std::size_t>(std::popcount(valid));
                break;
            }
        }
        if (pending)
            take(pendingStart, end, true);
    }

    // Looks through the lines in [start, end), 64 bytes a step: the codes
    // that stand where a character starts (a one-byte code where its byte
    // is no second byte, a two-byte code where its last byte is one and
    // follows the right byte), and the lines they are in.
    void look(std::size_t start, std::size_t end)
    {
        readTo(end + 1); // the byte after the end tells an LF apart
        end = std::min(end, m_read);
        std::uint64_t carry = 0; // a line starts at start
        std::size_t lastCr = 0;  // the last CR of the words before, if any
        bool crSeen = false;
        bool pending = false; // a line with a hit whose CR is still ahead
        std::size_t pendingStart = 0;
        bool pendingStarting = false;
        const auto afterCr
            = [&](std::size_t cr) { return cr + 1 < m_read && at(cr + 1) == '\n' ? cr + 2 : cr + 1; };
        // The masks of a few words at a time, then the words one by one.
        constexpr std::size_t kWords = 64;
        std::array<Masks, kWords> batch;
        std::size_t inBatch = 0;
        std::size_t used = 0;
        for (std::size_t word = start; word < end; word += 64) {
            const std::size_t count = std::min<std::size_t>(64, end - word);
            if (used == inBatch) {
                inBatch = std::min(kWords, (end - word) / 64);
                used = 0;
                if (inBatch > 0)
                    masksOf(word, inBatch, batch.data());
            }
            const Masks masks
                = count == 64 ? batch[used++] : m_codes.portable(m_buffer.data + (word - m_base), count);
            std::uint64_t valid = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
            if (masks.ends & valid) {
                // Nothing from the first Ctrl-Z on belongs to the file.
                valid &= (std::uint64_t{1} << std::countr_zero(masks.ends & valid)) - 1;
                endsFile = true;
            }
            const std::uint64_t crs = masks.crs & valid;
            std::uint64_t hits = 0;
            std::uint64_t alone = 0; // hits taken as one-byte codes
            if ((masks.alone | masks.pair) & valid) {
                // A lead byte before a byte that cannot end a code stands
                // alone (as a byte that is no code).
                const std::uint64_t seconds = secondBytes(masks.leads, carry) & masks.trails;
                alone = masks.alone & ~seconds & valid;
                hits = alone | (masks.pair & seconds & valid);
            } else {
                // A run of lead bytes at the end pairs up from its start,
                // unless it fills the word.
                const int run = std::countl_one(masks.leads);
                if (run < 64)
                    carry = static_cast<std::uint64_t>(run & 1);
            }
            if (pending && crs != 0) {
                const int cr = std::countr_zero(crs);
                take(pendingStart, word + static_cast<std::size_t>(cr), pendingStarting);
                pending = false;
                hits &= ~((std::uint64_t{2} << cr) - 1);
            } else if (pending) {
                hits = 0; // all in the pending line
            }
            while (hits != 0) {
                const int bit = std::countr_zero(hits);
                const std::size_t hit = word + static_cast<std::size_t>(bit);
                hits &= hits - 1;
                const bool single = (alone >> bit) & 1;
                if (!single
                    && (hit == start
                        || !m_codes.follows(static_cast<unsigned char>(at(hit)),
                                            static_cast<unsigned char>(at(hit - 1)))))
                    continue;
                const std::uint64_t below = crs & ((std::uint64_t{1} << bit) - 1);
                const std::size_t from
                    = below != 0 ? afterCr(word + static_cast<std::size_t>(63 - std::countl_zero(below)))
                      : crSeen   ? afterCr(lastCr)
                                 : start;
                if (hit < from)
                    continue; // the LF of a CR LF
                // A code starts the line, and so its reading.
                const bool starting = single ? hit == from : hit == from + 1;
                const std::uint64_t above = crs & ~((std::uint64_t{2} << bit) - 1);
                if (above == 0) {
                    pending = true;
                    pendingStart = from;
                    pendingStarting = starting;
                    break;
                }
                const int cr = std::countr_zero(above);
                take(from, word + static_cast<std::size_t>(cr), starting);
                hits &= ~((std::uint64_t{2} << cr) - 1);
            }
            if (crs != 0) {
                lastCr = word + static_cast<std::size_t>(63 - std::countl_zero(crs));
                crSeen = true;
            }
            if (endsFile) {
                end = word + static_cast<std::size_t>(std::popcount(valid));
                break;
            }
        }
        if (pending)
            take(pendingStart, end, pendingStarting);
    }

    const Codes& m_codes;
    Where m_where;
    int m_fd;
    const std::string& m_path;
    std::size_t m_fileSize;
    // Each thread reads its blocks into one buffer, which the cache keeps;
    // a fresh one for each block would be new memory every time.
    struct Buffer {
        std::unique_ptr<char[]> bytes;
        char* data = nullptr; // at a cache line's start, as the file's bytes
        std::size_t capacity = 0;

        void allocate(std::size_t size)
        {
            bytes = std::make_unique_for_overwrite<char[]>(size + 64);
            const auto address = reinterpret_cast<std::uintptr_t>(bytes.get());
            data = bytes.get() + (64 - address % 64) % 64;
            capacity = size;
        }
    };
    static Buffer& threadBuffer()
    {
        thread_local Buffer buffer;
        return buffer;
    }
    Buffer& m_buffer = threadBuffer();
    std::size_t m_base = 0;     // the file's place of the buffer's first byte
    std::size_t m_capacity = 0; // of the buffer
    std::size_t m_read = 0;     // the file's place after the last byte read
    Look m_look = currentLook();
};

} // namespace

ImeFileText::ImeFileText(const std::string& path)
    : m_path(path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw FileError::fromErrno(errno, path);
}

ImeFileText::~ImeFileText()
{
    ::close(m_fd);
}

std::vector<ImeFileText::Look> ImeFileText::AvailableLooks()
{
    std::vector<Look> looks{Look::Portable};
    for (const Look look : {Look::Avx2, Look::Vbmi}) {
        if (look <= widestLook())
            looks.push_back(look);
    }
    return looks;
}

void ImeFileText::UseLook(Look look)
{
    currentLook() = look;
}

bool ImeFileText::CanLookFor(const std::vector<std::string>& codes)
{
    std::vector<std::pair<std::size_t, char>> lastBytes;
    for (const std::string& code : codes)
        lastBytes.emplace_back(code.size(), code.back());
    std::sort(lastBytes.begin(), lastBytes.end());
    return static_cast<std::size_t>(std::unique(lastBytes.begin(), lastBytes.end()) - lastBytes.begin())
           <= kMostLastBytes;
}

std::vector<ImeFileText::Lines>
ImeFileText::LinesHolding(const std::vector<std::string>& codes, Where where,
                          const std::function<void()>& alongside,
                          const std::function<void(std::size_t, Lines&)>& taken) const
{
    const Codes wanted(codes);
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        throw FileError::fromErrno(errno, m_path);
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::size_t blocks = (size + kBlockSize - 1) / kBlockSize;
    std::vector<Lines> lines(blocks);
    std::vector<char> endsFile(blocks, 0);
    const std::size_t first = alongside ? 1 : 0;
    ParallelFor(first + blocks, [&](std::size_t task) {
        if (task < first) {
            alongside();
            return;
        }
        Block block(wanted, where, m_fd, m_path, size, task - first);
        lines[task - first] = std::move(block.lines);
        if (taken)
            taken(task - first, lines[task - first]);
        endsFile[task - first] = block.endsFile;
    });
    const auto end = std::find(endsFile.begin(), endsFile.end(), 1);
    if (end != endsFile.end())
        lines.resize(static_cast<std::size_t>(end - endsFile.begin()) + 1);
    return lines;
}
