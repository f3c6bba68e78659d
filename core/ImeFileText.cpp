#include "core/ImeFileText.h"

#include "core/FileError.h"
#include "core/NikoribaError.h"
#include "core/ParallelFor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) && defined(__GNUC__)
#define NIKORIBA_WIDE_LOOK 1
#include <immintrin.h>
#endif

namespace {

// A block stays in the cache between its read and its look.
constexpr std::size_t kBlockSize = 256 * 1024;
constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Where a code's last byte may stand: alone, or after a given byte.
struct Accept {
    bool alone = false;
    bool afterAny = false;
    std::array<std::uint64_t, 4> after{}; // bit b: after the byte b

    // second: whether the byte is known to be the second of a two-byte
    // code, or is known not to be; unknown takes both.
    enum class Second : std::uint8_t { No, Yes, Unknown };

    bool takes(const char* at, bool first, Second second) const
    {
        if (alone && second != Second::Yes)
            return true;
        if (second == Second::No)
            return false;
        if (first) // the byte before is in a block that may not be read yet
            return afterAny;
        const auto before = static_cast<unsigned char>(at[-1]);
        return (after[before / 64] >> (before % 64)) & 1;
    }
};

// Bit i of the result: byte i of a 64-byte word is the second byte of a
// two-byte code. leads holds the bytes that can start one (0x81 to 0x9F,
// 0xE0 to 0xFC); every one of them is also a valid second byte, so a run
// of them after any other byte pairs up from its start. carry: byte 0 is a
// second byte; set to whether byte 64 is.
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

} // namespace

struct ImeFileText::Look {
    std::vector<unsigned char> lastBytes;  // of all codes
    std::vector<unsigned char> aloneBytes; // of one-byte codes
    std::vector<unsigned char> pairBytes;  // last bytes of two-byte codes
    std::array<Accept, 256> accept{};
    // For each block: where the codes' last bytes stand, and its first Ctrl-Z.
    std::vector<std::vector<std::uint32_t>> blockHits;
    std::vector<std::size_t> blockCtrlZ;

    // Looks at [from, to), the bytes of one block that were read.
    void block(const char* data, std::size_t from, std::size_t to, std::size_t index);

    void take(const char* data, std::size_t at, std::size_t blockStart, Accept::Second second,
              std::vector<std::uint32_t>& into) const
    {
        if (accept[static_cast<unsigned char>(data[at])].takes(data + at, at == blockStart, second))
            into.push_back(static_cast<std::uint32_t>(at));
    }

    void portable(const char* data, std::size_t from, std::size_t to, std::size_t blockStart,
                  std::vector<std::uint32_t>& into, std::size_t& ctrlZAt) const
    {
        std::array<bool, 256> wanted{};
        for (const unsigned char byte : lastBytes)
            wanted[byte] = true;
        for (std::size_t at = from; at < to; ++at) {
            if (data[at] == kCtrlZ) {
                ctrlZAt = at;
                return;
            }
            if (wanted[static_cast<unsigned char>(data[at])])
                take(data, at, blockStart, Accept::Second::Unknown, into);
        }
    }

    // Of 64 bytes: where the last bytes of one-byte codes, of two-byte
    // codes, the Ctrl-Z and the lead bytes are.
    struct Masks {
        std::uint64_t alone;
        std::uint64_t pair;
        std::uint64_t ctrlZ;
        std::uint64_t leads;
    };

    // Takes the hits of the 64 bytes at at. A one-byte code is taken where
    // its byte is no second byte, a two-byte code where its last byte is
    // one. Which bytes are second bytes is known from the block's start on
    // only once a byte that starts no code has been seen; until then both
    // cases are kept (carryNo, carryYes). True at the Ctrl-Z.
    [[gnu::always_inline]] bool word(const char* data, std::size_t at, std::size_t blockStart,
                                     const Masks& masks, std::uint64_t& carryNo, std::uint64_t& carryYes,
                                     std::vector<std::uint32_t>& into, std::size_t& ctrlZAt) const
    {
        const bool known = carryNo == carryYes;
        if ((masks.alone | masks.pair) == 0) {
            // A run of lead bytes at the end pairs up from its start, unless
            // it fills the word.
            const int run = std::countl_one(masks.leads);
            if (run < 64)
                carryNo = carryYes = static_cast<std::uint64_t>(run & 1);
            if (masks.ctrlZ == 0)
                return false;
            ctrlZAt = at + static_cast<std::size_t>(std::countr_zero(masks.ctrlZ));
            return true;
        }
        const std::uint64_t seconds = secondBytes(masks.leads, carryNo);
        const std::uint64_t otherSeconds = known ? seconds : secondBytes(masks.leads, carryYes);
        if (known)
            carryYes = carryNo;
        std::uint64_t found
            = (masks.alone & ~(seconds & otherSeconds)) | (masks.pair & (seconds | otherSeconds));
        if (masks.ctrlZ != 0) {
            const int bit = std::countr_zero(masks.ctrlZ);
            found &= (std::uint64_t{1} << bit) - 1;
            ctrlZAt = at + static_cast<std::size_t>(bit);
        }
        for (; found != 0; found &= found - 1) {
            const int bit = std::countr_zero(found);
            const bool second = (seconds >> bit) & 1;
            const Accept::Second which = second == ((otherSeconds >> bit) & 1)
                                             ? (second ? Accept::Second::Yes : Accept::Second::No)
                                             : Accept::Second::Unknown;
            take(data, at + static_cast<std::size_t>(bit), blockStart, which, into);
        }
        return masks.ctrlZ != 0;
    }

#if defined(NIKORIBA_WIDE_LOOK)
    __attribute__((target("avx2"), always_inline)) static std::uint32_t
    anyAvx2(const __m256i bytes, const __m256i* wanted, std::size_t count)
    {
        __m256i found = _mm256_setzero_si256();
        for (std::size_t i = 0; i < count; ++i)
            found = _mm256_or_si256(found, _mm256_cmpeq_epi8(bytes, wanted[i]));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
    }

    __attribute__((target("avx2"), always_inline)) static std::uint32_t leadsAvx2(const __m256i bytes)
    {
        // The lead bytes with their top bit flipped are two signed ranges.
        const __m256i x = _mm256_xor_si256(bytes, _mm256_set1_epi8(static_cast<char>(0x80)));
        const __m256i in1 = _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x00)),
                                             _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), x));
        const __m256i in2 = _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x5F)),
                                             _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7D), x));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(in1, in2)));
    }

    __attribute__((target("avx2"))) std::size_t avx2(const char* data, std::size_t from, std::size_t to,
                                                     std::vector<std::uint32_t>& into,
                                                     std::size_t& ctrlZAt) const
    {
        __m256i alone[kMostLastBytes];
        __m256i pair[kMostLastBytes];
        for (std::size_t i = 0; i < aloneBytes.size(); ++i)
            alone[i] = _mm256_set1_epi8(static_cast<char>(aloneBytes[i]));
        for (std::size_t i = 0; i < pairBytes.size(); ++i)
            pair[i] = _mm256_set1_epi8(static_cast<char>(pairBytes[i]));
        const __m256i ends = _mm256_set1_epi8(kCtrlZ);
        std::uint64_t carryNo = 0;
        std::uint64_t carryYes = 1;
        std::size_t at = from;
        for (; at + 64 <= to; at += 64) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32));
            const auto both = [](std::uint32_t lowBits, std::uint32_t highBits) {
                return lowBits | std::uint64_t{highBits} << 32;
            };
            const Masks masks{
                both(anyAvx2(low, alone, aloneBytes.size()), anyAvx2(high, alone, aloneBytes.size())),
                both(anyAvx2(low, pair, pairBytes.size()), anyAvx2(high, pair, pairBytes.size())),
                both(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, ends))),
                     static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, ends)))),
                both(leadsAvx2(low), leadsAvx2(high))};
            if (word(data, at, from, masks, carryNo, carryYes, into, ctrlZAt))
                return to;
        }
        return at;
    }

    // Every byte looked up in a table of its classes, 64 a step, however
    // many codes there are.
    static constexpr std::uint8_t kAlone = 1;
    static constexpr std::uint8_t kPair = 2;
    static constexpr std::uint8_t kLead = 4;
    static constexpr std::uint8_t kEnd = 8;

    __attribute__((target("avx512bw,avx512vbmi"))) std::size_t vbmi(const char* data, std::size_t from,
                                                                    std::size_t to,
                                                                    std::vector<std::uint32_t>& into,
                                                                    std::size_t& ctrlZAt) const
    {
        alignas(64) std::array<std::uint8_t, 256> classes{};
        for (const unsigned char byte : aloneBytes)
            classes[byte] |= kAlone;
        for (const unsigned char byte : pairBytes)
            classes[byte] |= kPair;
        for (std::size_t byte = 0x81; byte <= 0xFC; ++byte)
            classes[byte] |= byte <= 0x9F || byte >= 0xE0 ? kLead : 0;
        classes[static_cast<unsigned char>(kCtrlZ)] |= kEnd;
        const __m512i low0 = _mm512_load_si512(classes.data());
        const __m512i low1 = _mm512_load_si512(classes.data() + 64);
        const __m512i high0 = _mm512_load_si512(classes.data() + 128);
        const __m512i high1 = _mm512_load_si512(classes.data() + 192);
        const __m512i alone = _mm512_set1_epi8(kAlone);
        const __m512i pair = _mm512_set1_epi8(kPair);
        const __m512i lead = _mm512_set1_epi8(kLead);
        const __m512i end = _mm512_set1_epi8(kEnd);
        std::uint64_t carryNo = 0;
        std::uint64_t carryYes = 1;
        std::size_t at = from;
        for (; at + 64 <= to; at += 64) {
            const __m512i bytes = _mm512_loadu_si512(data + at);
            // The low seven bits pick from two tables; the top bit, which one.
            const __m512i cls = _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes),
                                                       _mm512_permutex2var_epi8(low0, bytes, low1),
                                                       _mm512_permutex2var_epi8(high0, bytes, high1));
            const Masks masks{_mm512_test_epi8_mask(cls, alone),
                              _mm512_test_epi8_mask(cls, pair),
                              _mm512_test_epi8_mask(cls, end),
                              _mm512_test_epi8_mask(cls, lead)};
            if (word(data, at, from, masks, carryNo, carryYes, into, ctrlZAt))
                return to;
        }
        return at;
    }
#endif
};

namespace {

#if defined(NIKORIBA_WIDE_LOOK)
// 0 none, 1 AVX2, 2 AVX-512 with byte permutes.
int wideLook()
{
    static const int wide = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"))
            return 2;
        return __builtin_cpu_supports("avx2") ? 1 : 0;
    }();
    return wide;
}
#endif

} // namespace

void ImeFileText::Look::block(const char* data, std::size_t from, std::size_t to, std::size_t index)
{
    // Each block has its own entries, so that threads share none.
    std::vector<std::uint32_t>& into = blockHits[index];
    std::size_t& ctrlZAt = blockCtrlZ[index];
    std::size_t at = from;
#if defined(NIKORIBA_WIDE_LOOK)
    if (wideLook() == 2)
        at = vbmi(data, from, to, into, ctrlZAt);
    else if (wideLook() == 1)
        at = avx2(data, from, to, into, ctrlZAt);
#endif
    if (ctrlZAt == kNone && at < to)
        portable(data, at, to, from, into, ctrlZAt);
}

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

std::size_t ImeFileText::readBlock(std::size_t block)
{
    const std::size_t from = block * kBlockSize;
    const std::size_t to = std::min(m_size, from + kBlockSize);
    std::size_t at = from;
    while (at < to) {
        const ssize_t n = ::pread(m_fd, m_text.get() + at, to - at, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError::fromErrno(errno, m_path);
        if (n == 0)
            break; // the file got shorter since it was measured
        at += static_cast<std::size_t>(n);
    }
    return at;
}

void ImeFileText::run(Look& look, const std::function<void()>& alongside)
{
    std::unique_lock lock(m_readLock, std::defer_lock);
    bool reading = false;
    if (!m_read) {
        lock.lock();
        reading = !m_read;
        if (!reading)
            lock.unlock();
    }
    if (reading) {
        struct stat status {};
        if (::fstat(m_fd, &status) != 0)
            throw FileError::fromErrno(errno, m_path);
        m_size = static_cast<std::size_t>(status.st_size);
        if (m_size >= std::numeric_limits<std::uint32_t>::max())
            throw NikoribaError("顔文字ファイルが大きすぎて検索できません");
        m_text = std::make_unique_for_overwrite<char[]>(m_size + 1);
    }

    const std::size_t blocks = (m_size + kBlockSize - 1) / kBlockSize;
    look.blockHits.assign(blocks, {});
    look.blockCtrlZ.assign(blocks, kNone);
    std::vector<std::size_t> readTo(blocks);
    const std::size_t first = reading && alongside ? 1 : 0;
    ParallelFor(first + blocks, [&](std::size_t task) {
        if (task < first) {
            alongside();
            return;
        }
        const std::size_t block = task - first;
        const std::size_t from = block * kBlockSize;
        readTo[block] = reading ? readBlock(block) : std::min(m_end, std::min(m_size, from + kBlockSize));
        if (from < readTo[block])
            look.block(m_text.get(), from, readTo[block], block);
    });

    if (reading) {
        // The file ends at its first Ctrl-Z, or where a read found it
        // shorter than measured.
        m_end = m_size;
        for (std::size_t block = 0; block < blocks; ++block) {
            if (look.blockCtrlZ[block] != kNone
                || readTo[block] < std::min(m_size, (block + 1) * kBlockSize)) {
                m_end = std::min(look.blockCtrlZ[block], readTo[block]);
                break;
            }
        }
        m_read = true;
    }
}

ImeFileText::Hits ImeFileText::Find(const std::vector<std::string>& codes,
                                    const std::function<void()>& alongside)
{
    Look look;
    for (const std::string& code : codes) {
        if (code.empty() || code.size() > 2)
            throw std::invalid_argument("a code takes one or two bytes");
        const auto last = static_cast<unsigned char>(code.back());
        for (auto* bytes : {&look.lastBytes, code.size() == 1 ? &look.aloneBytes : &look.pairBytes}) {
            if (std::find(bytes->begin(), bytes->end(), last) == bytes->end())
                bytes->push_back(last);
        }
        Accept& accept = look.accept[last];
        if (code.size() == 1) {
            accept.alone = true;
        } else {
            const auto before = static_cast<unsigned char>(code.front());
            accept.after[before / 64] |= std::uint64_t{1} << (before % 64);
            accept.afterAny = true;
        }
    }
    if (look.lastBytes.size() > kMostLastBytes)
        throw std::invalid_argument("too many last bytes to look for at once");
    run(look, alongside);

    Hits hits;
    hits.m_blocks = std::move(look.blockHits);
    std::size_t last = kNone;
    for (std::vector<std::uint32_t>& block : hits.m_blocks) {
        // Nothing from the end on counts.
        block.erase(std::lower_bound(block.begin(),
                                     block.end(),
                                     static_cast<std::uint32_t>(std::min<std::size_t>(
                                         m_end, std::numeric_limits<std::uint32_t>::max()))),
                    block.end());
        hits.m_lastBefore.push_back(last);
        if (!block.empty())
            last = block.back();
    }
    return hits;
}

std::string ImeFileText::LinesOf(const Hits& hits, std::size_t block, bool startingOnly) const
{
    const char* const data = m_text.get();
    const std::size_t blockStart = block * kBlockSize;
    const std::size_t before = hits.m_lastBefore[block];
    const auto startsLine = [&](std::size_t at) {
        return at == 0 || data[at - 1] == '\r' || (data[at - 1] == '\n' && at >= 2 && data[at - 2] == '\r');
    };
    std::string lines;
    std::size_t lineEnd = 0;
    for (const std::size_t at : hits.m_blocks[block]) {
        if (at < lineEnd)
            continue;
        // The last byte of a code that starts a line is its first or its
        // second; no later hit of a line is either.
        if (startingOnly && !startsLine(at) && (at == 0 || !startsLine(at - 1)))
            continue;
        // Lines are short: plain loops beat calls here.
        std::size_t start = at;
        while (start > 0 && data[start - 1] != '\r')
            --start;
        if (start > 0 && data[start] == '\n')
            ++start;
        if (at < start)
            continue; // the LF of a CR LF
        std::size_t end = at;
        while (end < m_end && data[end] != '\r')
            ++end;
        lineEnd = end;
        // A line with a hit in an earlier block is that block's.
        if (start < blockStart && before != kNone && before >= start)
            continue;
        lines.append(data + start, end - start).append("\r\n");
    }
    return lines;
}

std::string_view ImeFileText::Text(const std::function<void()>& alongside)
{
    Look look;
    run(look, alongside);
    return std::string_view(m_text.get(), m_end);
}

std::size_t ImeFileText::MemoryBytes() const
{
    return m_read ? m_size + 1 : 0;
}
