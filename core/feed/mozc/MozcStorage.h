#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One word of a Mozc user dictionary.
struct MozcEntry {
    std::string key;
    std::string value;
    std::string comment;
    int pos = 0;

    bool operator==(const MozcEntry&) const = default;
};

// Mozc's user_dictionary.db: one serialized UserDictionaryStorage. Every
// field is kept as the file holds it, so a dictionary replaced or removed by
// name is the only change; fields this program does not know stay byte for
// byte.
class MozcStorage
{
public:
    // An empty storage, as a missing file reads.
    MozcStorage() = default;

    // Nothing when the bytes are not a message Mozc would read.
    static std::optional<MozcStorage> Parse(std::string_view bytes);

    // The dictionary's id, if one has that name.
    std::optional<std::uint64_t> DictionaryId(std::string_view name) const;
    // The entries of the dictionary of that name, as far as they are known.
    std::vector<MozcEntry> Entries(std::string_view name) const;

    // Replaces the dictionary of that name (every one of that name, in the
    // place of the first) with one holding the entries alone, keeping its
    // id; a new one goes last, with an id no other dictionary has.
    void SetDictionary(std::string_view name, const std::vector<MozcEntry>& entries);
    // Removes every dictionary of that name; false when there was none.
    bool RemoveDictionary(std::string_view name);

    std::string Serialize() const;

private:
    struct Part {
        std::string raw;
        // A dictionary's name and id, for a dictionary.
        std::optional<std::string> name;
        std::uint64_t id = 0;
    };

    std::vector<Part> m_parts;
};
