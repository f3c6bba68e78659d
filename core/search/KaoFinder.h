#pragma once

#include "core/search/KaoIndex.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A search over every entry of a face file, for a find bar. An "IME" file
// is read anew for each query and nothing of it is kept: only the lines
// whose bytes can match are taken apart, so that the first query costs
// little more than reading the file. Other formats are taken apart into a
// KaoIndex at once. Find may run on several threads at once.
class KaoFinder
{
public:
    // The categories come from the category file ("Sections" lists them;
    // a reading filed under several counts under the first). A missing
    // category file files nothing. localeName is the locale the reading
    // list sorts in ("ja_JP"; "C" sorts as Japanese, as the list does).
    // Throws FileError for the face file.
    KaoFinder(const std::string& kaoFile, const std::string& fepKind, const std::string& bunruiFile,
              const std::string& localeName);
    ~KaoFinder();

    KaoFinder(KaoFinder&&) noexcept;
    KaoFinder& operator=(KaoFinder&&) noexcept;

    // As KaoIndex::Find, over the whole file, the reading list's order.
    // Throws FileError when the file is first read.
    std::vector<FoundKao> Find(std::string_view query, std::size_t limit) const;

    // The bytes the search keeps in memory.
    std::size_t MemoryBytes() const;

private:
    struct State;

    // The codes whose bytes a line must hold to match the query, or none
    // when they are too many to look for.
    static std::optional<std::vector<std::string>> codesToLookFor(std::string_view query,
                                                                  std::string_view foldedQuery);
    const KaoIndex& wholeIndex() const;

    std::unique_ptr<State> m_state;
};
