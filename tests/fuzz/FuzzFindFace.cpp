// Reads the input as an "IME" face file and searches it for a few queries:
// every face found is an entry of the file, a smaller limit gives the first
// faces of a larger one, and every entry whose reading is the query, folded
// alike, comes first.
#include "core/collection/LiveCollection.h"
#include "core/kaofile/FaceEntries.h"
#include "core/search/FaceSearch.h"
#include "core/text/Cp932.h"
#include "core/text/SearchFold.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/MemFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Kana in their widths and with marks that join them, a character that
// folds to several, faces' own characters, Latin in both cases, and U+FFFD,
// which bytes that are no code decode to.
const std::array<const char*, 16> kQueries{
    "か", "カ", "ｶ", "が", "ｶﾞ", "かろ", "㌍", "ω", "文", "a", "A", "ｩ", "ぁ", "(^", "ゃa", "\xEF\xBF\xBD"};

using Entry = std::pair<std::string, std::string>; // reading, face

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemFile file;
    const std::string_view input = fuzz::bytes(data, size);
    file.set("", input);
    std::vector<Entry> entries;
    ForEachKaoEntry(file.path, FaceFormat::Ime, [&](std::string_view yomi, std::string_view kao) {
        entries.emplace_back(yomi, kao);
    });
    std::vector<Entry> sorted = entries;
    std::sort(sorted.begin(), sorted.end());

    const std::uint64_t choice = fuzz::hashOf(input);
    LiveCollection collection(
        LiveCollection::Files{file.path, FaceFormat::Ime, "/nonexistent/nikoriba-fuzz.bnr"}, "ja_JP");
    const FaceSearch finder(collection);
    for (int i = 0; i < 3; ++i) {
        const std::string query = kQueries[(choice >> (8 * i)) % kQueries.size()];
        const std::vector<FoundKao> all = finder.Find(query, entries.size() + 1);
        for (const FoundKao& found : all) {
            FUZZ_CHECK(
                std::binary_search(sorted.begin(), sorted.end(), Entry(found.face.yomi, found.face.kao)));
        }
        const std::size_t limit = 1 + (choice >> (24 + 4 * i)) % 8;
        const std::vector<FoundKao> few = finder.Find(query, limit);
        FUZZ_CHECK(few.size() == std::min(limit, all.size()));
        for (std::size_t at = 0; at < few.size(); ++at)
            FUZZ_CHECK(few[at].face == all[at].face);

        // The entries whose reading folds to the query, all of them, first.
        const std::string folded = FoldForSearch(query);
        std::size_t equal = 0;
        for (const Entry& entry : entries)
            equal += !folded.empty() && FoldForSearch(Cp932ToUtf8(entry.first)) == folded;
        FUZZ_CHECK(all.size() >= equal);
        for (std::size_t at = 0; at < equal; ++at)
            FUZZ_CHECK(FoldForSearch(Cp932ToUtf8(all[at].face.yomi)) == folded);
    }
    return 0;
}
