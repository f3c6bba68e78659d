// Reads the input as a face file with TextFileReader, line by line and in
// chunks (cut at the Ctrl-Z by the reader or by the scanner), and holds each
// against the line rules.
#include "core/TextFileReader.h"
#include "tests/fuzz/FuzzCheck.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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

namespace {

// The reader's block size. Some inputs are put behind a filler line so that
// the block boundary falls inside them; a different block size only makes
// that less sharp, never wrong.
constexpr std::size_t kBlock = 1 << 20;

// An in-memory file for the whole run, reopened through /proc by each reader.
struct MemFile {
    int fd = -1;
    std::string path;
    std::size_t cleanUpTo = 0; // bytes below this hold filler 'x' bytes

    MemFile()
    {
        fd = ::memfd_create("nikoriba-fuzz-lines", MFD_CLOEXEC);
        if (fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    void put(std::string_view bytes, std::size_t at) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n
                = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
            FUZZ_CHECK(n > 0);
            done += static_cast<std::size_t>(n);
        }
    }

    // The file becomes filler + input. The filler's 'x' bytes stay in place
    // from one input to the next (a fresh megabyte of pages each time is
    // slow); only what the last input changed is put back.
    void set(std::string_view filler, std::string_view input)
    {
        const std::size_t xs = filler.empty() ? 0 : filler.size() - 1;
        if (cleanUpTo < xs)
            put(filler.substr(cleanUpTo, xs - cleanUpTo), cleanUpTo);
        put(filler.substr(xs), xs);
        put(input, filler.size());
        FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>(filler.size() + input.size())) == 0);
        cleanUpTo = xs;
    }
};

std::string_view cutAtCtrlZ(std::string_view content)
{
    const auto ctrlZ = content.find('\x1A');
    return ctrlZ == std::string_view::npos ? content : content.substr(0, ctrlZ);
}

// The lines by the rules: the runs between line ends, a line end being CR
// or CR LF; the end of the file ends the last line only if it is not empty.
void splitByRules(std::string_view content, std::vector<std::string_view>& lines)
{
    lines.clear();
    std::size_t pos = 0;
    while (pos < content.size()) {
        const auto cr = content.find('\r', pos);
        if (cr == std::string_view::npos) {
            lines.push_back(content.substr(pos));
            break;
        }
        lines.push_back(content.substr(pos, cr - pos));
        pos = cr + 1;
        if (pos < content.size() && content[pos] == '\n')
            ++pos;
    }
}

// The same lines seen another way: joined with CR they give the content
// with every CR LF taken as one CR, less one final CR.
std::string joinByRules(std::string_view content)
{
    std::string join;
    join.reserve(content.size());
    std::size_t pos = 0;
    while (pos < content.size()) {
        const auto crlf = content.find("\r\n", pos);
        const auto stop = crlf == std::string_view::npos ? content.size() : crlf;
        join.append(content.substr(pos, stop - pos));
        if (crlf == std::string_view::npos)
            break;
        join.push_back('\r');
        pos = crlf + 2;
    }
    if (!join.empty() && join.back() == '\r')
        join.pop_back();
    return join;
}

// kBlock - 1 'x' bytes and a CR.
const std::string& fillerBytes()
{
    static const std::string bytes = std::string(kBlock - 1, 'x') + '\r';
    return bytes;
}

// Holds the reader's lines, as they come, against the expected ones: a
// first line of fillerLine 'x' bytes when there is a filler, then `lines`.
class LineMatcher
{
public:
    LineMatcher(std::size_t fillerLine, bool hasFiller, const std::vector<std::string_view>& lines)
        : m_fillerLine(fillerLine)
        , m_hasFiller(hasFiller)
        , m_lines(lines)
    {
    }

    void next(std::string_view line)
    {
        FUZZ_CHECK(line.find('\r') == std::string_view::npos);
        FUZZ_CHECK(line.find('\x1A') == std::string_view::npos);
        if (m_hasFiller && m_index == 0) {
            FUZZ_CHECK(line.size() == m_fillerLine);
            FUZZ_CHECK(std::memcmp(line.data(), fillerBytes().data(), line.size()) == 0);
        } else {
            const std::size_t i = m_index - (m_hasFiller ? 1 : 0);
            FUZZ_CHECK(i < m_lines.size());
            FUZZ_CHECK(line == m_lines[i]);
        }
        ++m_index;
    }

    void finish() const { FUZZ_CHECK(m_index == m_lines.size() + (m_hasFiller ? 1 : 0)); }

private:
    std::size_t m_fillerLine;
    bool m_hasFiller;
    const std::vector<std::string_view>& m_lines;
    std::size_t m_index = 0;
};

// Splits the chunks the way a scanner does: a line starts at a chunk start
// and after every CR, skipping one LF right after it.
void matchChunks(const std::string& path, LineMatcher& matcher)
{
    TextFileReader reader(path);
    for (;;) {
        const std::string_view chunk = reader.readChunk();
        if (chunk.empty())
            break;
        std::size_t pos = 0;
        while (pos < chunk.size()) {
            const auto cr = chunk.find('\r', pos);
            const auto stop = cr == std::string_view::npos ? chunk.size() : cr;
            matcher.next(chunk.substr(pos, stop - pos));
            pos = stop + 1;
            if (cr != std::string_view::npos && pos < chunk.size() && chunk[pos] == '\n')
                ++pos;
        }
        // Only the last chunk may end inside a line.
        const bool endsLine
            = chunk.back() == '\r'
              || (chunk.size() >= 2 && chunk.back() == '\n' && chunk[chunk.size() - 2] == '\r');
        if (!endsLine)
            FUZZ_CHECK(reader.eof());
    }
    FUZZ_CHECK(reader.eof());
    matcher.finish();
}

// The same with the Ctrl-Z left to the scanner: it stops at the first one.
void matchUncutChunks(const std::string& path, LineMatcher& matcher)
{
    TextFileReader reader(path);
    for (;;) {
        const std::string_view chunk = reader.readChunkUncut();
        if (chunk.empty())
            break;
        const auto ctrlZ = chunk.find('\x1A');
        const std::string_view before = chunk.substr(0, ctrlZ);
        std::size_t pos = 0;
        while (pos < before.size()) {
            const auto cr = before.find('\r', pos);
            const auto stop = cr == std::string_view::npos ? before.size() : cr;
            matcher.next(before.substr(pos, stop - pos));
            pos = stop + 1;
            if (cr != std::string_view::npos && pos < before.size() && before[pos] == '\n')
                ++pos;
        }
        if (ctrlZ != std::string_view::npos)
            break;
        // Only the last chunk may end inside a line.
        const bool endsLine
            = chunk.back() == '\r'
              || (chunk.size() >= 2 && chunk.back() == '\n' && chunk[chunk.size() - 2] == '\r');
        if (!endsLine)
            FUZZ_CHECK(reader.eof());
    }
    matcher.finish();
}

// The file is the input alone (filler empty) or a filler line of 'x' bytes
// ended by CR, then the input.
void checkFile(MemFile& file, std::string_view filler, std::string_view input)
{
    file.set(filler, input);
    const bool hasFiller = !filler.empty();

    // What follows the filler's CR: an LF right after it belongs to that CR.
    std::string_view rest = cutAtCtrlZ(input);
    if (hasFiller && !rest.empty() && rest.front() == '\n')
        rest.remove_prefix(1);
    static std::vector<std::string_view> expected;
    splitByRules(rest, expected);

    {
        LineMatcher matcher(filler.size() - (hasFiller ? 1 : 0), hasFiller, expected);
        TextFileReader reader(file.path);
        std::string join;
        bool first = true;
        while (!reader.eof()) {
            const std::string_view line = reader.readLine();
            matcher.next(line);
            if (!hasFiller) {
                if (!first)
                    join.push_back('\r');
                join.append(line);
                first = false;
            }
        }
        matcher.finish();
        if (!hasFiller)
            FUZZ_CHECK(join == joinByRules(rest));
    }

    LineMatcher chunkMatcher(filler.size() - (hasFiller ? 1 : 0), hasFiller, expected);
    matchChunks(file.path, chunkMatcher);
    LineMatcher uncutMatcher(filler.size() - (hasFiller ? 1 : 0), hasFiller, expected);
    matchUncutChunks(file.path, uncutMatcher);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemFile plainFile;
    static MemFile fillerFile;
    const std::string_view input = fuzz::bytes(data, size);
    checkFile(plainFile, {}, input);

    // A few inputs again behind a filler line that puts the first block
    // boundary inside them: either right after their first CR (so the LF
    // that may follow comes only with the next block) or where the hash
    // says.
    if (size == 0 || size >= kBlock)
        return 0;
    const std::uint64_t h = fuzz::hashOf(input);
    std::size_t inside;
    switch (h % 64) {
    case 0: {
        const auto cr = input.find('\r');
        if (cr == std::string_view::npos)
            return 0;
        inside = cr + 1;
        break;
    }
    case 1:
        inside = fuzz::draw(h, 0) % (size + 1);
        break;
    default:
        return 0;
    }
    // The filler's last byte is its CR.
    const std::string_view filler = std::string_view(fillerBytes()).substr(inside);
    checkFile(fillerFile, filler, input);
    return 0;
}
