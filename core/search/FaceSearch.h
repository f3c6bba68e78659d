#pragma once

#include "core/kaofile/Face.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LiveCollection;

// One face the search found, with the category its reading is filed under
// (empty when filed nowhere).
struct FoundKao {
    Face face;
    std::string bunrui;
};

// The find bar's search over every entry of a face file, answered from the
// collection's FaceIndex, RankedReadings and BunruiOfYomi, each as its file
// is at the query. Find may run on several threads at once.
class FaceSearch
{
public:
    // A missing category file files nothing. Reads the face file now, so
    // that the first query finds it read. Throws FileError for the face
    // file.
    explicit FaceSearch(LiveCollection& collection);

    // Whether the faces it finds are UTF-8 text, as the face file is now.
    bool Utf8() const;

    // At most limit faces for the query (UTF-8), best first: readings equal
    // to it, then readings starting with it, then readings holding it, all
    // three after folding both alike (FoldForSearch); then faces whose own
    // text holds the query as typed. Blanks around the query do not count.
    // A query of small ASCII letters is also read as the romaji that types
    // a reading (KanaOfRomaji): readings equal to that come after those
    // equal to the letters, and starting with or holding either counts.
    // Within each, readings in the reading list's order, and a reading's
    // faces in file order. An empty query finds nothing. Throws FileError,
    // or NikoribaError when the locale's order cannot be had.
    std::vector<FoundKao> Find(std::string_view query, std::size_t limit) const;

    // The faces Find gives, and how many more it would give past the limit,
    // counted up to countCap.
    struct Counted {
        std::vector<FoundKao> found;
        std::size_t more = 0;
        // more stopped at countCap: there may be yet more.
        bool moreCapped = false;
    };
    Counted FindCounted(std::string_view query, std::size_t limit, std::size_t countCap) const;

    // The bytes kept in memory for the search: the index, the ranked
    // readings, the categories.
    std::size_t MemoryBytes() const;

private:
    LiveCollection& m_collection;
};
