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
    for (std::size_t at = 0; at < bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, std::min<std::size_t>(8, bytes.size() - at));
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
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
}

std::vector<std::string_view> BunruiIndex::categoriesOf(const std::vector<std::string_view>& yomis) const
{
    std::vector<std::string_view> categories(yomis.size());
    if (yomis.empty() || m_keys.empty())
        return categories;
    // The readings asked for in a small table, which the pass over every
    // filed reading asks; index + 1, 0 for a free slot.
    std::size_t size = 16;
    while (size < yomis.size() * 2)
        size *= 2;
    std::vector<std::uint32_t> table(size, 0);
    std::vector<std::uint32_t> hashes(yomis.size());
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < yomis.size(); ++i) {
        hashes[i] = hashOf(yomis[i]);
        std::size_t at = hashes[i] & mask;
        while (table[at] != 0)
            at = (at + 1) & mask;
        table[at] = static_cast<std::uint32_t>(i + 1);
    }
    // The first category listed wins; the same reading may be asked twice.
    std::vector<bool> done(yomis.size());
    std::size_t left = yomis.size();
    for (const Key& key : m_keys) {
        for (std::size_t at = key.hash & mask; table[at] != 0; at = (at + 1) & mask) {
            const std::uint32_t i = table[at] - 1;
            if (hashes[i] == key.hash && !done[i]
                && yomis[i] == std::string_view(m_text).substr(key.at, key.length)) {
                categories[i] = m_names[key.category];
                done[i] = true;
                if (--left == 0)
                    return categories;
            }
        }
    }
    return categories;
}

std::size_t BunruiIndex::memoryBytes() const
{
    std::size_t bytes = m_text.capacity() + m_keys.capacity() * sizeof(Key);
    for (const std::string& name : m_names)
        bytes += sizeof(name) + name.capacity();
    return bytes;
}
