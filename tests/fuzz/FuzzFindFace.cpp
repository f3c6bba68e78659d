// Reads the input as an "IME" face file and searches it twice: with
// KaoFinder, which takes apart only the lines whose bytes can match, and
// with an index of every entry of the file. Both must give the same faces
// in the same order, for a few queries and limits, whichever way of
// looking at the bytes is used.
#include "core/kaofile/ImeFileText.h"
#include "core/kaofile/KaoEntries.h"
#include "core/search/BunruiIndex.h"
#include "core/search/KaoFinder.h"
#include "core/search/KaoIndex.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/MemFile.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Kana in their widths and with marks that join them, a character that
// folds to several, faces' own characters, Latin in both cases, and U+FFFD,
// which bytes that are no code decode to.
const std::array<const char*, 16> kQueries{
    "か", "カ", "ｶ", "が", "ｶﾞ", "かろ", "㌍", "ω", "文", "a", "A", "ｩ", "ぁ", "(^", "ゃa", "\xEF\xBF\xBD"};

bool same(const std::vector<FoundKao>& a, const std::vector<FoundKao>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kao != b[i].kao || a[i].yomi != b[i].yomi || a[i].yomiText != b[i].yomiText)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemFile file;
    static const KaoIndex::Collator collator = KaoIndex::ReadingCollator("ja_JP");
    static std::mutex collatorLock;
    static const BunruiIndex noBunruis("/nonexistent/nikoriba-fuzz.bnr");

    const std::string_view input = fuzz::bytes(data, size);
    file.set("", input);
    KaoIndex whole(false, input.size());
    ForEachKaoEntry(file.path, "IME", whole);
    whole.finish();

    const std::uint64_t choice = fuzz::hashOf(input);
    // Each way of looking at the bytes the CPU has.
    static const std::vector<ImeFileText::Look> looks = ImeFileText::AvailableLooks();
    ImeFileText::UseLook(looks[(choice >> 48) % looks.size()]);
    const KaoFinder finder(file.path, "IME", "/nonexistent/nikoriba-fuzz.bnr", "ja_JP");
    for (int i = 0; i < 3; ++i) {
        const std::string query = kQueries[(choice >> (8 * i)) % kQueries.size()];
        const std::size_t limit = i == 0 ? 1000 : 1 + (choice >> (24 + 4 * i)) % 8;
        FUZZ_CHECK(same(finder.Find(query, limit),
                        whole.Find(query, limit, collator.get(), collatorLock, noBunruis)));
    }
    return 0;
}
