// Reads the input as a face file with TextFileReader, line by line and in
// chunks, and holds both against the line rules.
#include "core/TextFileReader.h"
#include "tests/fuzz/FuzzCheck.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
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
// (overflows are caught), and a block waiting in the cache is poisoned (any
// use after free is caught).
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
        while (g_cacheLock.test_and_set(std::memory_order_acquire)) {
        }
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

void* operator new(std::size_t size)
{
    if (size >= kRecycleFrom) {
        if (void* block = takeCached(size))
            return block;
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    if (block && !putCached(block))
        std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

// The reader's block size. Some inputs are put behind a filler line so that
// the block boundary falls inside them; a different block size only makes
// that less sharp, never wrong.
constexpr std::size_t kBlock = 1 << 20;

// One in-memory file for the whole run, reopened through /proc by each reader.
struct MemFile {
    int fd = -1;
    std::string path;

    MemFile()
    {
        fd = ::memfd_create("nikoriba-fuzz-lines", MFD_CLOEXEC);
        if (fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    void set(std::string_view content) const
    {
        FUZZ_CHECK(::ftruncate(fd, 0) == 0);
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = ::pwrite(fd, content.data() + done, content.size() - done,
                                       static_cast<off_t>(done));
            FUZZ_CHECK(n > 0);
            done += static_cast<std::size_t>(n);
        }
    }
};

// The lines the rules give, joined with CR: the content up to the first
// Ctrl-Z, every CR LF counted as one CR, and a final line end adding no
// empty line. Also the number of lines.
std::string expectedJoin(std::string_view content, std::size_t& lineCount)
{
    const auto ctrlZ = content.find('\x1A');
    if (ctrlZ != std::string_view::npos)
        content = content.substr(0, ctrlZ);
    std::string join;
    join.reserve(content.size());
    std::size_t crs = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        join.push_back(content[i]);
        if (content[i] == '\r') {
            ++crs;
            if (i + 1 < content.size() && content[i + 1] == '\n')
                ++i;
        }
    }
    lineCount = crs;
    if (!join.empty() && join.back() == '\r')
        join.pop_back();
    else if (!join.empty())
        ++lineCount; // a last line without a line end
    return join;
}

void readLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    TextFileReader reader(path);
    while (!reader.eof())
        lines.emplace_back(reader.readLine());
}

// Splits the chunks the way a scanner does: a line starts at a chunk start
// and after every CR, skipping one LF right after it.
void readChunkLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    TextFileReader reader(path);
    for (;;) {
        const std::string_view chunk = reader.readChunk();
        if (chunk.empty())
            break;
        FUZZ_CHECK(chunk.find('\x1A') == std::string_view::npos);
        std::size_t pos = 0;
        while (pos < chunk.size()) {
            const auto cr = chunk.find('\r', pos);
            const auto stop = cr == std::string_view::npos ? chunk.size() : cr;
            lines.emplace_back(chunk.substr(pos, stop - pos));
            pos = stop + 1;
            if (cr != std::string_view::npos && pos < chunk.size() && chunk[pos] == '\n')
                ++pos;
        }
        // Only the last chunk may end inside a line.
        const bool endsLine = chunk.back() == '\r'
                              || (chunk.size() >= 2 && chunk.back() == '\n' && chunk[chunk.size() - 2] == '\r');
        if (!endsLine)
            FUZZ_CHECK(reader.eof());
    }
    FUZZ_CHECK(reader.eof());
}

void checkFile(const MemFile& file, std::string_view content)
{
    file.set(content);
    static std::vector<std::string> lines;
    static std::vector<std::string> chunkLines;
    readLines(file.path, lines);

    std::size_t expectedCount = 0;
    const std::string expected = expectedJoin(content, expectedCount);
    FUZZ_CHECK(lines.size() == expectedCount);
    std::string join;
    join.reserve(expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i].find('\r') == std::string::npos);
        FUZZ_CHECK(lines[i].find('\x1A') == std::string::npos);
        if (i > 0)
            join.push_back('\r');
        join.append(lines[i]);
    }
    FUZZ_CHECK(join == expected);

    readChunkLines(file.path, chunkLines);
    FUZZ_CHECK(chunkLines == lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const MemFile file;
    const std::string_view input = fuzz::bytes(data, size);
    checkFile(file, input);

    // A few inputs again behind a filler line that puts the first block
    // boundary inside them: either right after their first CR (so the LF
    // that may follow comes only with the next block) or at a position the
    // hash picks.
    if (size == 0 || size >= kBlock)
        return 0;
    const std::uint64_t h = fuzz::hashOf(input);
    std::size_t inside;
    switch (h % 32) {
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
    std::string shifted(kBlock - inside - 1, 'x');
    shifted.push_back('\r');
    shifted.append(input);
    checkFile(file, shifted);
    return 0;
}
