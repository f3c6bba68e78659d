#include "core/search/BunruiIndex.h"

#include "core/ini/IniDocument.h"
#include "core/ini/IniSyntax.h"
#include "core/io/FileUpdate.h"
#include "core/kaofile/CommonUtil.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::uint64_t load64(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

std::uint32_t load32(const char* bytes)
{
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// Every byte counts once or twice: loads that overlap take a short key in
// one or two steps, where a loop over its bytes would take a step each.
inline std::uint32_t hashOf(std::string_view bytes)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    std::uint64_t hash = bytes.size() * kMultiplier;
    const auto mix = [&](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8)
            mix(load64(data + at));
        mix(load64(data + size - 8));
    } else if (size >= 4) {
        mix(load32(data) | std::uint64_t{load32(data + size - 4)} << 32);
    } else if (size > 0) {
        const auto byte = [&](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(data[at])}; };
        mix(byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16);
    }
    return static_cast<std::uint32_t>(hash >> 32);
}

// Of 64 bytes, bit i for byte i.
struct LineEnds {
    std::uint64_t crs;
    std::uint64_t lfs;
};

LineEnds lineEndsOf(const char* bytes, std::size_t count)
{
    LineEnds ends{0, 0};
#if defined(__SSE2__)
    if (count == 64) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const auto bits = [](__m128i hits, int part) {
            return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(hits))} << (16 * part);
        };
        for (int part = 0; part < 4; ++part) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + part * 16));
            ends.crs |= bits(_mm_cmpeq_epi8(b, cr), part);
            ends.lfs |= bits(_mm_cmpeq_epi8(b, lf), part);
        }
        return ends;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        ends.crs |= bytes[i] == '\r' ? std::uint64_t{1} << i : 0;
        ends.lfs |= bytes[i] == '\n' ? std::uint64_t{1} << i : 0;
    }
    return ends;
}

// Calls visit(at) for each place in text[begin, end) where a line starts:
// begin, and after each CR, LF or CR LF.
template<typename Visit>
void forEachLineStart(std::string_view text, std::size_t begin, std::size_t end, Visit&& visit)
{
    if (begin < end)
        visit(begin);
    std::uint64_t carry = 0; // the word before ended with a line end
    bool crBefore = false;   // with a CR
    for (std::size_t word = begin; word < end; word += 64) {
        const LineEnds ends = lineEndsOf(text.data() + word, std::min<std::size_t>(64, end - word));
        const std::uint64_t afterEnd = ((ends.crs | ends.lfs) << 1) | carry;
        // Not at the LF of a CR LF.
        const std::uint64_t afterCr = (ends.crs << 1) | std::uint64_t{crBefore};
        std::uint64_t starts = afterEnd & ~(afterCr & ends.lfs);
        carry = (ends.crs | ends.lfs) >> 63;
        crBefore = (ends.crs >> 63) != 0;
        for (; starts != 0; starts &= starts - 1) {
            const std::size_t at = word + static_cast<std::size_t>(std::countr_zero(starts));
            if (at < end)
                visit(at);
        }
    }
}

// The readings sought, each with the first category found for it.
class Sought
{
public:
    explicit Sought(const std::vector<std::string_view>& yomis)
        : m_firstTwo(65536 / 64, 0)
    {
        std::size_t size = 16;
        while (size < yomis.size() * 2)
            size *= 2;
        m_slots.assign(size, Slot{});
        m_slotOf.reserve(yomis.size());
        for (const std::string_view yomi : yomis)
            m_slotOf.push_back(insert(yomi));
    }

    // Whether a key may start at these bytes, on its first two: a reading
    // of one byte has any second, and the empty one starts at the "=".
    bool mayStart(unsigned char first, unsigned char second) const
    {
        const std::size_t pair = std::size_t{first} << 8 | second;
        return (m_firstTwo[pair / 64] >> (pair % 64)) & 1;
    }

    // The key has been met in the category listed at category.
    void found(std::string_view key, std::uint32_t category)
    {
        const std::uint32_t hash = hashOf(key);
        for (std::size_t slot = hash & (m_slots.size() - 1); m_slots[slot].used;
             slot = (slot + 1) & (m_slots.size() - 1)) {
            Slot& each = m_slots[slot];
            if (each.hash == hash && each.yomi == key) {
                each.category = std::min(each.category, category);
                return;
            }
        }
    }

    // For the i-th reading, the category listed first that holds it, or
    // kNowhere.
    static constexpr std::uint32_t kNowhere = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t categoryOf(std::size_t i) const { return m_slots[m_slotOf[i]].category; }

private:
    struct Slot {
        bool used = false;
        std::uint32_t hash = 0;
        std::string_view yomi;
        std::uint32_t category = kNowhere;
    };

    std::size_t insert(std::string_view yomi)
    {
        const std::uint32_t hash = hashOf(yomi);
        std::size_t slot = hash & (m_slots.size() - 1);
        for (; m_slots[slot].used; slot = (slot + 1) & (m_slots.size() - 1)) {
            if (m_slots[slot].hash == hash && m_slots[slot].yomi == yomi)
                return slot;
        }
        m_slots[slot] = {true, hash, yomi, kNowhere};
        const auto mark = [&](unsigned char first, unsigned char second) {
            const std::size_t pair = std::size_t{first} << 8 | second;
            m_firstTwo[pair / 64] |= std::uint64_t{1} << (pair % 64);
        };
        const auto first = static_cast<unsigned char>(yomi.empty() ? '=' : yomi[0]);
        if (yomi.size() >= 2) {
            mark(first, static_cast<unsigned char>(yomi[1]));
        } else {
            for (unsigned second = 0; second < 256; ++second)
                mark(first, static_cast<unsigned char>(second));
        }
        return slot;
    }

    std::vector<std::uint64_t> m_firstTwo; // a bit for each pair of bytes
    std::vector<Slot> m_slots;
    std::vector<std::size_t> m_slotOf; // for each reading
};

// Whether the file is still the one read: the same file, unchanged since.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity of(const std::string& path)
    {
        FileIdentity identity;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            return identity;
        identity.exists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        identity.size = status.st_size;
        identity.modified = status.st_mtim;
        identity.changed = status.st_ctim;
        return identity;
    }

    bool operator==(const FileIdentity& other) const
    {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size
               && same(modified, other.modified) && same(changed, other.changed);
    }
};

} // namespace

// The file as last read: its bytes, the categories "Sections" lists, and
// where their sections are.
struct BunruiIndex::Contents {
    // A listed section's lines in text, and its place in the list.
    struct Body {
        std::uint32_t begin;
        std::uint32_t end;
        std::uint32_t category;
    };

    FileIdentity identity;
    std::string text;
    std::vector<std::string> names;
    std::vector<Body> bodies; // in file order

    explicit Contents(const std::string& path)
        : identity(FileIdentity::of(path))
    {
        using namespace IniSyntax;
        if (ReadWholeFile(path, text) != 0 || text.size() >= std::numeric_limits<std::uint32_t>::max()) {
            text.clear();
            return;
        }
        {
            IniDocument document(text);
            for (const std::string_view name : document.ReadSection(BunruiListSection))
                names.emplace_back(name);
        }

        // Every section of a listed name, as the store reads them: from
        // after its header line to the next header.
        const std::string_view bytes(text);
        std::size_t open = std::string_view::npos;
        std::uint32_t openCategory = 0;
        const auto close = [&](std::size_t end) {
            if (open != std::string_view::npos && open < end)
                bodies.push_back(
                    {static_cast<std::uint32_t>(open), static_cast<std::uint32_t>(end), openCategory});
            open = std::string_view::npos;
        };
        forEachHeader(bytes, [&](std::size_t at, std::size_t stop, std::string_view name) {
            close(at);
            const auto listed = std::find(names.begin(), names.end(), name);
            if (listed != names.end()) {
                open = afterLineEnd(bytes, stop);
                openCategory = static_cast<std::uint32_t>(listed - names.begin());
            }
        });
        close(bytes.size());
    }
};

BunruiIndex::BunruiIndex(const std::string& bunruiFile)
    : m_path(bunruiFile)
    , m_contents(std::make_shared<const Contents>(bunruiFile))
{
}

BunruiIndex::~BunruiIndex() = default;

std::shared_ptr<const BunruiIndex::Contents> BunruiIndex::contents() const
{
    const FileIdentity now = FileIdentity::of(m_path);
    const std::lock_guard lock(m_lock);
    if (!(m_contents->identity == now))
        m_contents = std::make_shared<const Contents>(m_path);
    return m_contents;
}

std::vector<std::string> BunruiIndex::categoriesOf(const std::vector<std::string_view>& yomis) const
{
    std::vector<std::string> categories(yomis.size());
    const std::shared_ptr<const Contents> file = contents();
    if (file->bodies.empty() || yomis.empty())
        return categories;
    Sought sought(yomis);
    // A key is the text before the first "=" of a line that does not start
    // with ";".
    const std::string_view text(file->text);
    for (const Contents::Body& body : file->bodies) {
        forEachLineStart(text, body.begin, body.end, [&](std::size_t start) {
            const auto second = static_cast<unsigned char>(start + 1 < body.end ? text[start + 1] : 0);
            if (!sought.mayStart(static_cast<unsigned char>(text[start]), second) || text[start] == ';')
                return;
            std::size_t at = start;
            while (at < body.end && text[at] != '=' && text[at] != '\r' && text[at] != '\n')
                ++at;
            if (at < body.end && text[at] == '=')
                sought.found(text.substr(start, at - start), body.category);
        });
    }
    for (std::size_t i = 0; i < yomis.size(); ++i) {
        if (const std::uint32_t category = sought.categoryOf(i); category != Sought::kNowhere)
            categories[i] = file->names[category];
    }
    return categories;
}

std::size_t BunruiIndex::memoryBytes() const
{
    const std::lock_guard lock(m_lock);
    std::size_t bytes = m_contents->text.capacity() + m_contents->bodies.capacity() * sizeof(Contents::Body);
    for (const std::string& name : m_contents->names)
        bytes += sizeof(name) + name.capacity();
    return bytes;
}
