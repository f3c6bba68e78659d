#include "core/BunruiIndex.h"

#include "core/CommonUtil.h"
#include "core/FileUpdate.h"
#include "core/IniDocument.h"
#include "core/IniSyntax.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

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
struct Stops {
    std::uint64_t ends; // a CR or an LF
    std::uint64_t eqs;  // an "="
};

Stops stopsOf(const char* bytes, std::size_t count)
{
    Stops stops{0, 0};
#if defined(__SSE2__)
    if (count == 64) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i eq = _mm_set1_epi8('=');
        const auto bits = [](__m128i hits, int part) {
            return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(hits))} << (16 * part);
        };
        for (int part = 0; part < 4; ++part) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + part * 16));
            stops.ends |= bits(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf)), part);
            stops.eqs |= bits(_mm_cmpeq_epi8(b, eq), part);
        }
        return stops;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        stops.ends |= bytes[i] == '\r' || bytes[i] == '\n' ? bit : 0;
        stops.eqs |= bytes[i] == '=' ? bit : 0;
    }
    return stops;
}

// A key of the category file: where it starts, its size and its hash.
struct Key {
    std::uint32_t at;
    std::uint32_t size;
    std::uint32_t hash;
};

// Adds to keys each line of text[begin, end) that holds an "=" and does not
// start with ";": the text before its first "=". A line ends at a CR or an
// LF. A step for each "=", not for each byte or line end: its line starts
// after the last line end before it.
void addKeys(std::string_view text, std::size_t begin, std::size_t end, std::vector<Key>& keys)
{
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t lineStart = begin; // of the line the words before ended in
    std::size_t lastEq = kNone;
    for (std::size_t word = begin; word < end; word += 64) {
        const Stops stops = stopsOf(text.data() + word, std::min<std::size_t>(64, end - word));
        for (std::uint64_t eqs = stops.eqs; eqs != 0; eqs &= eqs - 1) {
            const int bit = std::countr_zero(eqs);
            const std::uint64_t before = stops.ends & ((std::uint64_t{1} << bit) - 1);
            const std::size_t start
                = before != 0 ? word + static_cast<std::size_t>(64 - std::countl_zero(before)) : lineStart;
            const std::size_t eq = word + static_cast<std::size_t>(bit);
            if (lastEq != kNone && lastEq >= start)
                continue; // not the first "=" of its line
            lastEq = eq;
            if (text[start] != ';') {
                const std::string_view key = text.substr(start, eq - start);
                keys.push_back(
                    {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(key.size()), hashOf(key)});
            }
        }
        if (stops.ends != 0)
            lineStart = word + static_cast<std::size_t>(64 - std::countl_zero(stops.ends));
    }
}

} // namespace

BunruiIndex::BunruiIndex(const std::string& bunruiFile)
{
    using namespace IniSyntax;
    if (ReadWholeFile(bunruiFile, m_text) != 0
        || m_text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        m_text.clear();
        return;
    }
    {
        IniDocument document(m_text);
        for (const std::string_view name : document.ReadSection(BunruiListSection))
            m_names.emplace_back(name);
    }

    // Every section of a listed name, as the store reads them: from after
    // its header line to the next header.
    const std::string_view text(m_text);
    std::size_t open = std::string_view::npos;
    std::uint32_t openCategory = 0;
    const auto close = [&](std::size_t end) {
        if (open != std::string_view::npos && open < end)
            m_bodies.push_back(
                {static_cast<std::uint32_t>(open), static_cast<std::uint32_t>(end), openCategory});
        open = std::string_view::npos;
    };
    forEachHeader(text, [&](std::size_t at, std::size_t stop, std::string_view name) {
        close(at);
        const auto listed = std::find(m_names.begin(), m_names.end(), name);
        if (listed != m_names.end()) {
            open = afterLineEnd(text, stop);
            openCategory = static_cast<std::uint32_t>(listed - m_names.begin());
        }
    });
    close(text.size());

    // The keys a line at a time, in one pass over each body's bytes: the
    // text before the first "=" of a line that does not start with ";".
    // Each reading once, under the first category listed that holds it.
    std::vector<const Body*> listed;
    for (const Body& body : m_bodies)
        listed.push_back(&body);
    std::stable_sort(
        listed.begin(), listed.end(), [](const Body* a, const Body* b) { return a->category < b->category; });
    std::vector<Key> keys;
    // Each key line takes at least two bytes; pages not written to take
    // no memory.
    keys.reserve(text.size() / 2 + 1);
    for (const Body* body : listed)
        addKeys(text, body->begin, body->end, keys);
    std::size_t size = 16;
    while (size < keys.size() + keys.size() / 2)
        size *= 2;
    m_table.assign(size, Slot{0, 0});
    const std::size_t mask = size - 1;
    // Most keys miss the cache in a big table: the slots of the next few
    // are fetched while one is added.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i + kAhead < keys.size())
            __builtin_prefetch(&m_table[keys[i + kAhead].hash & mask], 1);
        add(text.substr(keys[i].at, keys[i].size), keys[i].hash, mask);
    }
}

void BunruiIndex::add(std::string_view key, std::uint32_t hash, std::size_t mask)
{
    std::size_t slot = hash & mask;
    for (; m_table[slot].at != 0; slot = (slot + 1) & mask) {
        if (m_table[slot].hash == hash && keyAt(m_table[slot].at - 1) == key)
            return; // an earlier category has it
    }
    m_table[slot] = {hash, static_cast<std::uint32_t>(key.data() - m_text.data()) + 1};
}

std::string_view BunruiIndex::keyAt(std::uint32_t at) const
{
    const std::size_t eq = m_text.find('=', at);
    return std::string_view(m_text).substr(at, eq - at);
}

std::uint32_t BunruiIndex::categoryAt(std::uint32_t at) const
{
    const auto body
        = std::upper_bound(m_bodies.begin(), m_bodies.end(), at, [](std::uint32_t place, const Body& b) {
              return place < b.begin;
          });
    return std::prev(body)->category;
}

std::vector<std::string_view> BunruiIndex::categoriesOf(const std::vector<std::string_view>& yomis) const
{
    std::vector<std::string_view> categories(yomis.size());
    if (m_table.empty())
        return categories;
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t i = 0; i < yomis.size(); ++i) {
        const std::uint32_t hash = hashOf(yomis[i]);
        for (std::size_t slot = hash & mask; m_table[slot].at != 0; slot = (slot + 1) & mask) {
            const Slot& each = m_table[slot];
            if (each.hash == hash && keyAt(each.at - 1) == yomis[i]) {
                categories[i] = m_names[categoryAt(each.at - 1)];
                break;
            }
        }
    }
    return categories;
}

std::size_t BunruiIndex::memoryBytes() const
{
    std::size_t bytes
        = m_text.capacity() + m_bodies.capacity() * sizeof(Body) + m_table.capacity() * sizeof(Slot);
    for (const std::string& name : m_names)
        bytes += sizeof(name) + name.capacity();
    return bytes;
}
