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
    struct Key {
        std::uint32_t hash;
        std::uint32_t category;
        std::uint32_t at; // in m_text
        std::uint32_t length;
    };

    std::string_view keyText(const Key& key) const;
    bool sameKey(const Key& a, const Key& b) const;

    std::string m_text;
    std::vector<std::string> m_names;
    std::vector<Key> m_keys; // categories in list order, each one's keys in file order
    // Open addressing: the index + 1 of a key, 0 for a free slot.
    std::vector<std::uint32_t> m_table;
};
