#pragma once

#include "core/io/FileIdentity.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IniDocument;

// Which category each reading is filed under, as the store reads the
// category file: the keys of the sections "Sections" lists. A reading filed
// under several categories counts under the first one listed.
class BunruiOfYomi
{
public:
    // A file that cannot be read (a missing one among them) files nothing.
    explicit BunruiOfYomi(const std::string& bunruiFile);
    ~BunruiOfYomi();

    BunruiOfYomi(const BunruiOfYomi&) = delete;
    BunruiOfYomi& operator=(const BunruiOfYomi&) = delete;

    // Whether these still stand for the file: the same file, unchanged
    // since it was read (FileIdentity::StillHolds).
    bool StillFor(const std::string& bunruiFile) const;

    // The category (its bytes) the reading is filed under, or empty.
    std::string_view BunruiOf(std::string_view yomi) const;

    std::size_t MemoryBytes() const;

private:
    std::string m_path;
    FileIdentity m_identity;
    std::string m_text;
    std::unique_ptr<IniDocument> m_document;
    std::vector<std::string_view> m_names;
    std::unordered_map<std::string_view, std::size_t> m_bunruiOf;
};
