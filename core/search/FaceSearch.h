#pragma once

#include "core/kaofile/FaceFormat.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One face the search found.
struct FoundKao {
    std::string kao;      // the face's bytes as the file holds them (UTF-8 where KaoIsUtf8)
    std::string yomiText; // the reading in UTF-8, for showing
    std::string yomi;     // the reading as category files hold it; empty when it cannot be filed
    std::string bunrui;   // its category from the category file; empty when filed nowhere
};

// The find bar's search over every entry of a face file, answered from the
// file's FaceIndex, its RankedReadings and the category file's
// BunruiOfYomi, each as its file is at the query. Find may run on several
// threads at once.
class FaceSearch
{
public:
    // localeName is the locale the reading list sorts in ("ja_JP"; "C"
    // sorts as Japanese, as the list does). A missing category file files
    // nothing. Reads the face file now, so that the first query finds it
    // read. Throws FileError for the face file.
    FaceSearch(const std::string& kaoFile, FaceFormat format, const std::string& bunruiFile,
               const std::string& localeName);

    // At most limit faces for the query (UTF-8), best first: readings equal
    // to it, then readings starting with it, then readings holding it, all
    // three after folding both alike (FoldForSearch); then faces whose own
    // text holds the query as typed. Within each, readings in the reading
    // list's order, and a reading's faces in file order. An empty query
    // finds nothing. Throws FileError, or NikoribaError when the locale's
    // order cannot be had.
    std::vector<FoundKao> Find(std::string_view query, std::size_t limit) const;

    // The bytes kept in memory for the search: the index, the ranked
    // readings, the categories.
    std::size_t MemoryBytes() const;

private:
    std::string m_kaoFile;
    FaceFormat m_format;
    std::string m_bunruiFile;
    std::string m_locale;
};
