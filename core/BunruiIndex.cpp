#include "core/BunruiIndex.h"

#include "core/CommonUtil.h"
#include "core/FileUpdate.h"
#include "core/IniDocument.h"
#include "core/IniSyntax.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

std::uint32_t hashOf(std::string_view bytes)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    std::uint64_t hash = bytes.size() * kMultiplier;
    const auto mix = [&](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        mix(word);
    }
    if (at < bytes.size()) {
        // The last bytes, read whole: a short copy to memory and a load
        // of all eight would stall the load.
        std::uint64_t word = 0;
        if (bytes.size() >= 8) {
            std::memcpy(&word, bytes.data() + bytes.size() - 8, 8);
        } else {
            for (std::size_t i = at; i < bytes.size(); ++i)
                word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (i - at));
        }
        mix(word);
    }
    return static_cast<std::uint32_t>(hash >> 32);
}

// A section of a listed category: its place in the list and its lines.
struct Body {
    std::uint32_t category;
    std::string_view lines;
};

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
    std::vector<Body> bodies;
    std::size_t open = std::string_view::npos;
    std::uint32_t openCategory = 0;
    const auto close = [&](std::size_t end) {
        if (open != std::string_view::npos)
            bodies.push_back({openCategory, text.substr(open, end - open)});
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
    std::stable_sort(
        bodies.begin(), bodies.end(), [](const Body& a, const Body& b) { return a.category < b.category; });

    m_keys.reserve(m_text.size() / 8 + 16);
    for (const Body& body : bodies) {
        forEachLine(body.lines, [&](const Line& line) {
            std::string_view key;
            if (keyOf(line.text, key)) {
                m_keys.push_back({hashOf(key),
                                  body.category,
                                  static_cast<std::uint32_t>(key.data() - m_text.data()),
                                  static_cast<std::uint32_t>(key.size())});
            }
        });
    }

    // Each reading once, under the first category listed that holds it.
    std::size_t size = 16;
    while (size < m_keys.size() * 2)
        size *= 2;
    m_table.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::uint32_t i = 0; i < m_keys.size(); ++i) {
        const Key& key = m_keys[i];
        std::size_t at = key.hash & mask;
        while (m_table[at] != 0 && !sameKey(m_keys[m_table[at] - 1], key))
            at = (at + 1) & mask;
        if (m_table[at] == 0)
            m_table[at] = i + 1;
    }
}

std::string_view BunruiIndex::keyText(const Key& key) const
{
    return std::string_view(m_text).substr(key.at, key.length);
}

bool BunruiIndex::sameKey(const Key& a, const Key& b) const
{
    return a.hash == b.hash && keyText(a) == keyText(b);
}

std::vector<std::string_view> BunruiIndex::categoriesOf(const std::vector<std::string_view>& yomis) const
{
    std::vector<std::string_view> categories(yomis.size());
    if (m_table.empty())
        return categories;
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t i = 0; i < yomis.size(); ++i) {
        const std::uint32_t hash = hashOf(yomis[i]);
        for (std::size_t at = hash & mask; m_table[at] != 0; at = (at + 1) & mask) {
            const Key& key = m_keys[m_table[at] - 1];
            if (key.hash == hash && keyText(key) == yomis[i]) {
                categories[i] = m_names[key.category];
                break;
            }
        }
    }
    return categories;
}

std::size_t BunruiIndex::memoryBytes() const
{
    std::size_t bytes
        = m_text.capacity() + m_keys.capacity() * sizeof(Key) + m_table.capacity() * sizeof(std::uint32_t);
    for (const std::string& name : m_names)
        bytes += sizeof(name) + name.capacity();
    return bytes;
}
