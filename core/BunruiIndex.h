#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The categories readings are filed under, for the few readings a search
// shows out of a big collection. The category file is read once; each
// look-up then passes over the keys of the sections "Sections" lists, and
// most lines are passed over on their first two bytes, which none of the
// readings sought start with. A reading filed under several categories
// counts under the first one listed.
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

    std::string m_text;
    std::vector<std::string> m_names;
    std::vector<Body> m_bodies; // in file order
};
