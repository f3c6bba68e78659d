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
    // Every key line holds an "=".
    std::size_t most = 0;
    for (const Body& body : m_bodies)
        most += static_cast<std::size_t>(std::count(text.begin() + body.begin, text.begin() + body.end, '='));
    std::size_t size = 16;
    while (size < most * 2)
        size *= 2;
    m_table.assign(size, Slot{0, 0});
    const std::size_t mask = size - 1;
    for (const Body* body : listed) {
        const char* at = m_text.data() + body->begin;
        const char* const end = m_text.data() + body->end;
        while (at < end) {
            const char* const lineStart = at;
            const char* eq = nullptr;
            for (; at < end && *at != '\r' && *at != '\n'; ++at) {
                if (*at == '=' && !eq)
                    eq = at;
            }
            if (eq && *lineStart != ';')
                add(std::string_view(lineStart, static_cast<std::size_t>(eq - lineStart)), mask);
            if (at < end)
                at += *at == '\r' && at + 1 < end && at[1] == '\n' ? 2 : 1;
        }
    }
}

void BunruiIndex::add(std::string_view key, std::size_t mask)
{
    const std::uint32_t hash = hashOf(key);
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
