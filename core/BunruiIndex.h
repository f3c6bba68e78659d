#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The categories readings are filed under, for the few readings a search
// shows out of a big collection: the category file is read once and the
// keys of the sections "Sections" lists are kept in a hash table. A reading
// filed under several categories counts under the first one listed.
class BunruiIndex
{
public:
    // A file that cannot be read (a missing one among them) files nothing.
    explicit BunruiIndex(const std::string& bunruiFile);

    // The category (its bytes) of each reading, or empty where it is filed
    // nowhere. The views live as long as the index.
    std::vector<std::string_view> categoriesOf(const std::vector<std::string_view>& yomis) const;

    std::size_t memoryBytes() const;

private:
    // A listed section's lines in m_text, and its place in the list.
    struct Body {
        std::uint32_t begin;
        std::uint32_t end;
        std::uint32_t category;
    };
    // Open addressing: a key's hash and where it starts in m_text, + 1;
    // 0 for a free slot. A key runs to the first "=" of its line.
    struct Slot {
        std::uint32_t hash;
        std::uint32_t at;
    };

    void add(std::string_view key, std::uint32_t hash, std::size_t mask);
    std::string_view keyAt(std::uint32_t at) const;
    std::uint32_t categoryAt(std::uint32_t at) const;

    std::string m_text;
    std::vector<std::string> m_names;
    std::vector<Body> m_bodies; // in file order
    std::vector<Slot> m_table;
};
