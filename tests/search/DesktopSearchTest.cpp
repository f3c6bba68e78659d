/*
 * Checks DesktopSearch against the find bar's FaceSearch, both over one collection of a small face
 * file and a category file in a temporary directory. Find gives rows that each carry an id, and
 * Resolve takes an id back to its face, so the tests follow ids both ways, across other searches
 * and a changed file. Malformed ids and bad queries must come back empty, and searching must leave
 * the files as they were.
 */
#include "core/search/DesktopSearch.h"

#include "core/collection/LiveCollection.h"
#include "core/search/FaceSearch.h"
#include "core/text/Cp932.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Readings the find bar folds alike (ねこ, ネコ, ﾈｺ), more faces under
// one than the desktop shows, and faces holding ω under other readings.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"ねこ", "(=^・^=)"},
    {"ねこ", "(=ﾟωﾟ=)"},
    {"ネコ", "(^・ω・^)"},
    {"ﾈｺ", "(^._.^)ﾉ"},
    {"ねこぱんち", "(ΦωΦ)"},
    {"こねこ", "(=・ω・=)"},
    {"くま", "(´(ｪ)｀)"},
    {"いぬ", "U・ω・U"},
    {"ねこ", "=^..^="},
    {"ねこ", "(^・ェ・^)"},
    {"ねこ", "(=^ェ^=)"},
    {"ねこ", "(ФдФ)"},
    {"ねこ", "ﾆｬｰ(^・ω・^)"},
    {"ねこ", "(=^・ω・^=)"},
    {"ねこ", "(=ｘェｘ=)"},
    {"ねこ", "(=´∇｀=)"},
};

class DesktopSearchTest : public testing::Test
{
protected:
    // The members are built before this body runs, so the collection and the search start out with
    // paths to files not yet written. The files have to be there only by the first search.
    DesktopSearchTest()
    {
        writeBytes(kaoFile, imeText(kEntries));
        writeBytes(bunruiFile, bunruiText({{"動物", {"ねこ", "いぬ"}}, {"熊", {"くま"}}}));
    }

    // What the find bar shows for the query: a search of its own.
    std::vector<FoundKao> findBar(const std::string& query, std::size_t limit)
    {
        return FaceSearch(collection).Find(query, limit);
    }

    // The order of the members matters: the paths come from dir, the collection takes the paths,
    // and the search takes the collection.
    TempDir dir;
    std::string kaoFile = dir.file("k.txt");
    std::string bunruiFile = dir.file("k.bnr");
    LiveCollection collection{LiveCollection::Files{kaoFile, FaceFormat::Ime, bunruiFile},
                              "ja_JP",
                              dir.file("recent"),
                              dir.file("favorites")};
    DesktopSearch search{collection};
};

TEST_F(DesktopSearchTest, FindsWhatTheFindBarFindsInItsOrderAndEachIdFindsItsFaceAgain)
{
    // Kana in three forms, a letter found in faces, romaji, and blanks around the query. ねこ
    // matches more than eight faces, so the cut at the limit is compared too.
    for (const std::string query : {"ねこ", "ネコ", "ﾈｺ", "ω", "neko", " ねこ "}) {
        SCOPED_TRACE(query);
        const std::vector<FoundKao> expected = findBar(query, 8);
        const std::vector<DesktopResult> found = search.Find(query, 8);
        // Two empty lists would agree and prove nothing; equal sizes keep the indexes below in
        // range.
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].found.face, expected[i].face) << i;
            EXPECT_EQ(found[i].text, expected[i].face.Text()) << i;
            // FaceSearch gives the category in code page 932, DesktopSearch in UTF-8.
            EXPECT_EQ(found[i].bunrui, Cp932ToUtf8(expected[i].bunrui)) << i;
            const std::optional<DesktopResult> again = search.Resolve(found[i].id);
            ASSERT_TRUE(again) << found[i].id;
            EXPECT_EQ(again->found.face, expected[i].face);
            EXPECT_EQ(again->bunrui, found[i].bunrui);
        }
    }
    // The reading's category, as UTF-8 text.
    EXPECT_EQ(search.Find("いぬ", 8).at(0).bunrui, "動物");
}

TEST_F(DesktopSearchTest, TermsAreOneQuery)
{
    // Separate terms must give what one string with a space between them gives.
    const std::vector<DesktopResult> found = search.Find(std::vector<std::string>{"ねこ", "ぱんち"}, 8);
    const std::vector<FoundKao> expected = findBar("ねこ ぱんち", 8);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i].found.face, expected[i].face);
}

TEST_F(DesktopSearchTest, AnIdFindsItsFaceAfterOtherSearchesAndBeyondTheRowsShown)
{
    const std::vector<DesktopResult> first = search.Find("ねこ", 8);
    ASSERT_EQ(first.size(), 8u);
    // The reading's last face, well past the rows shown: its id is made the
    // same way.
    std::vector<FoundKao> all = findBar("ねこ", 100);
    // The query also finds ネコ, ﾈｺ, ねこぱんち and こねこ. Dropping them leaves the ten faces filed under
    // ねこ itself, so the last one lies beyond the eight rows of the first search.
    std::erase_if(all, [](const FoundKao& found) { return found.face.yomiText != "ねこ"; });
    ASSERT_GT(all.size(), 9u);
    const Face beyond = all.back().face;
    // The result is not needed: this search comes between so that an id cannot depend on the
    // latest query.
    search.Find("くま", 8);
    EXPECT_EQ(search.Resolve(first.front().id)->found.face, first.front().found.face);
    const std::optional<DesktopResult> found = search.Resolve(DesktopSearch::IdOf(beyond));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->found.face, beyond);
}

TEST_F(DesktopSearchTest, AnIdOfNoFaceInTheFilesFindsNothing)
{
    const std::string face = "(=^・^=)";
    const std::string reading = "ねこ";
    // An id is the reading's length in UTF-8 bytes, a colon, the reading and the face:
    // "6:ねこ(=^・^=)". A length of 7 would take the face's "(" into the reading, and 99 runs past
    // the end. A sign or blank before the number is refused as well.
    for (const std::string& id : {std::string(),
                                  std::string("ねこ"),
                                  std::string(":") + face,
                                  std::to_string(reading.size()) + ":" + reading,         // no face
                                  std::to_string(reading.size()) + ":" + reading + "(x)", // not in the file
                                  std::to_string(reading.size() + 1) + ":" + reading + face,
                                  "99:" + reading + face,
                                  "-6:" + reading + face,
                                  " 6:" + reading + face,
                                  "6:" + std::string("くま") + face,        // another reading's
                                  "6:" + std::string("ねこ") + "(=・ω・=)", // こねこ's, which ねこ finds
                                  "2:\xff\xfe" + face}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(search.Resolve(id));
        EXPECT_FALSE(search.Describe(id));
    }
    // The well-formed id does resolve, so the refusals above come from what is wrong with each id.
    EXPECT_TRUE(search.Resolve(std::to_string(reading.size()) + ":" + reading + face));
}

TEST_F(DesktopSearchTest, AFaceTheFileNoLongerHoldsIsNotFoundByItsId)
{
    const std::vector<DesktopResult> found = search.Find("くま", 8);
    ASSERT_EQ(found.size(), 1u);
    std::vector<std::pair<std::string, std::string>> fewer = kEntries;
    std::erase_if(fewer, [](const auto& entry) { return entry.first == "くま"; });
    writeBytes(kaoFile, imeText(fewer));
    // A later time, whatever the file system's resolution.
    std::filesystem::last_write_time(kaoFile,
                                     std::filesystem::last_write_time(kaoFile) + std::chrono::seconds(5));
    // The same search object is asked again, so it has to notice the rewritten file and not answer
    // from what it read before.
    EXPECT_FALSE(search.Resolve(found.front().id));
}

TEST_F(DesktopSearchTest, BadQueriesFindNothingQuicklyAndWriteNothing)
{
    const auto before = std::filesystem::last_write_time(kaoFile);
    // The bytes are compared as well as the time, since a quick rewrite could leave the same time
    // stamp.
    const std::string kao = readBytes(kaoFile);
    const std::string bunrui = readBytes(bunruiFile);
    const std::string longQuery(10000, 'x');
    std::string longKana;
    for (int i = 0; i < 10000; ++i)
        longKana += "ね";
    const auto start = std::chrono::steady_clock::now();
    // Empty and blank queries, a character cut short, a byte UTF-8 never uses, an overlong form,
    // and long queries of 10,000 and 30,000 bytes.
    for (const std::string& query : {std::string(),
                                     std::string("   "),
                                     std::string("\xe3\x81"),
                                     std::string("ね\xffこ"),
                                     std::string("\xc0\xae"),
                                     longQuery,
                                     longKana}) {
        SCOPED_TRACE(query.substr(0, 20));
        EXPECT_TRUE(search.Find(query, 8).empty());
    }
    for (int i = 0; i < 1000; ++i)
        search.Find(i % 2 ? "ねこ" : "ω", 8);
    // One limit covers the bad queries and the thousand ordinary ones together.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(readBytes(kaoFile), kao);
    EXPECT_EQ(readBytes(bunruiFile), bunrui);
    EXPECT_EQ(std::filesystem::last_write_time(kaoFile), before);
    // The collection was given these two paths, but searching alone must not create the files.
    EXPECT_FALSE(exists(dir.file("recent")));
    EXPECT_FALSE(exists(dir.file("favorites")));
}

} // namespace
