#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The categories readings are filed under, for the few readings a search
// shows out of a big collection. The category file is read, and read again
// when it has changed; each look-up passes over the keys of the sections
// "Sections" lists, and most lines are passed over on their first two
// bytes, which none of the readings sought start with. A reading filed
// under several categories counts under the first one listed. May be used
// on several threads at once.
class BunruiIndex
{
public:
    // A file that cannot be read (a missing one among them) files nothing.
    explicit BunruiIndex(const std::string& bunruiFile);
    ~BunruiIndex();

    BunruiIndex(const BunruiIndex&) = delete;
    BunruiIndex& operator=(const BunruiIndex&) = delete;

    // The category (its bytes) of each reading, or empty where it is filed
    // nowhere, as the file is now: an edit made since the last look-up
    // counts.
    std::vector<std::string> categoriesOf(const std::vector<std::string_view>& yomis) const;

    std::size_t memoryBytes() const;

private:
    struct Contents;

    std::shared_ptr<const Contents> contents() const;

    std::string m_path;
    mutable std::mutex m_lock;
    mutable std::shared_ptr<const Contents> m_contents;
};
