#include "core/search/FaceSearch.h"

#include "core/collection/LiveCollection.h"
#include "core/io/FileError.h"
#include "core/text/Cp932.h"
#include "core/text/SearchFold.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/PlainFaceFile.h"
#include "tests/support/RandomFaceFile.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace {

// A search over fixed files, with a collection of its own.
struct Search {
    Search(const std::string& kaoFile, FaceFormat format, const std::string& bunruiFile,
           const std::string& localeName)
        : collection(LiveCollection::Files{kaoFile, format, bunruiFile}, localeName)
        , finder(collection)
    {
    }
    std::vector<FoundKao> Find(std::string_view query, std::size_t limit) const
    {
        return finder.Find(query, limit);
    }
    std::size_t MemoryBytes() const { return finder.MemoryBytes(); }

    LiveCollection collection;
    FaceSearch finder;
};

std::string imeLine(std::string_view yomi, std::string_view kao)
{
    return sjis(yomi) + "\t" + sjis(kao) + "\t" + sjis("顔文字") + "\r\n";
}

// A found face as the test compares it: reading and face as text.
struct Hit {
    std::string yomi;
    std::string kao;
    bool operator==(const Hit&) const = default;
    friend void PrintTo(const Hit& hit, std::ostream* os) { *os << hit.yomi << " " << hit.kao; }
};

std::vector<Hit> hits(const Search& finder, std::string_view query, std::size_t limit = 1000)
{
    std::vector<Hit> result;
    for (const FoundKao& found : finder.Find(query, limit))
        result.push_back({found.face.yomiText, Cp932ToUtf8(found.face.kao)});
    return result;
}

class FaceFiles
{
public:
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir.file(name);
        writeBytes(path, bytes);
        return path;
    }

    std::string missing() const { return m_dir.file("missing"); }

private:
    TempDir m_dir;
};

TEST(FaceSearch, MatchesReadingsAfterFoldingBoth)
{
    struct Case {
        const char* yomi; // as the file holds it
        const char* query;
        bool found;
    };
    const Case cases[] = {
        {"ねこ", "ネコ", true},
        {"ネコ", "ねこ", true},
        {"ねこ", "ﾈｺ", true},
        {"ﾈｺ", "ねこ", true},
        {"がっこう", "ｶﾞｯｺｳ", true},
        {"ｶﾞｯｺｳ", "がっ", true},
        {"かっこう", "ｶﾞｯ", false}, // が is not か
        {"ﾊﾟﾝﾀﾞ", "ぱん", true},
        {"ﾊﾟﾝﾀﾞ", "はん", false},
        {"ＳＭＩＬＥ", "smile", true},
        {"smile", "ＳＭＩＬＥ", true},
        {"Smile", "sMILE", true},
        {"にこＳｍｉｌｅ", "ニコsmi", true},
        {"ゞ", "ヾ", true},
        {"ヴァ", "ゔぁ", true},
        {"きろ", "㌔", true},
        {"ねこ", "ねこー", false},
        {"ねこ～", "ねこ〜", true}, // typed look-alikes find what the file holds
        {"ー１", "−１", false},
    };
    FaceFiles files;
    for (const Case& c : cases) {
        const std::string path = files.write("kao.txt", imeLine(c.yomi, "(=^.^=)"));
        const Search finder(path, FaceFormat::Ime, files.missing(), "ja_JP");
        const std::vector<Hit> expected
            = c.found ? std::vector<Hit>{{c.yomi, "(=^.^=)"}} : std::vector<Hit>{};
        EXPECT_EQ(hits(finder, c.query), expected) << c.yomi << " / " << c.query;
    }
}

// Small letters are also read as the romaji that types a reading, by the
// export's table backwards; the readings they type join the readings the
// letters find as they stand, group by group.
TEST(FaceSearch, FindsReadingsByTheirRomaji)
{
    const std::string file = imeLine("ねこじた", "j1") + imeLine("にこっ", "x1") + imeLine("ねこ", "n1")
                             + imeLine("がーん", "g1") + imeLine("こんにちは", "h1")
                             + imeLine("くろねこ", "k1") + imeLine("neko", "a1") + imeLine("いぬ", "neko?")
                             + imeLine("ねこ", "n2");
    FaceFiles files;
    const Search finder(files.write("kao.txt", file), FaceFormat::Ime, files.missing(), "ja_JP");
    const std::vector<Hit> greeting{{"こんにちは", "h1"}};
    struct Case {
        const char* query;
        std::vector<Hit> found;
    };
    const Case cases[] = {
        // Equal readings of either form first, then starting, holding, faces.
        {"neko",
         {{"neko", "a1"},
          {"ねこ", "n1"},
          {"ねこ", "n2"},
          {"ねこじた", "j1"},
          {"くろねこ", "k1"},
          {"いぬ", "neko?"}}},
        {"nikoxtu", {{"にこっ", "x1"}}},
        {"ga-n", {{"がーん", "g1"}}},
        {"konnnichiha", greeting},
        {"kon'nichiha", greeting},
        // As the input method types it: "nn" is ん, so this is こんい.
        {"konnichiha", {}},
        // Capitals are meant as typed; faces hold the query as typed.
        {"NEKO", {{"neko", "a1"}}},
        // Blanks around the query do not count.
        {"ねこ ", {{"ねこ", "n1"}, {"ねこ", "n2"}, {"ねこじた", "j1"}, {"くろねこ", "k1"}}},
        {" \u3000ga-n\t", {{"がーん", "g1"}}},
        {"  ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hits(finder, c.query), c.found) << c.query;
    // The limit counts the faces of both forms together.
    EXPECT_EQ(hits(finder, "neko", 2), (std::vector<Hit>{{"neko", "a1"}, {"ねこ", "n1"}}));
}

// Past the limit the faces are counted, up to the cap, and the ones within
// it are those Find gives.
TEST(FaceSearch, CountsWhatTheLimitLeavesOut)
{
    std::string file;
    for (int i = 0; i < 7; ++i)
        file += imeLine("ねこ", "n" + std::to_string(i)) + imeLine("ねこじた", "j" + std::to_string(i));
    file += imeLine("いぬ", "(ねこ)");
    FaceFiles files;
    const Search finder(files.write("kao.txt", file), FaceFormat::Ime, files.missing(), "ja_JP");
    const FaceSearch& search = finder.finder;
    struct Case {
        std::size_t limit;
        std::size_t cap;
        std::size_t more;
        bool capped;
    };
    for (const Case c : {Case{5, 100, 10, false},
                         Case{5, 10, 10, true},
                         Case{5, 3, 3, true},
                         Case{15, 100, 0, false},
                         Case{16, 100, 0, false},
                         Case{14, 0, 0, false},
                         Case{1, 1000, 14, false}}) {
        const FaceSearch::Counted counted = search.FindCounted("ねこ ", c.limit, c.cap);
        const std::vector<FoundKao> found = search.Find("ねこ", c.limit);
        ASSERT_EQ(counted.found.size(), found.size()) << c.limit << "/" << c.cap;
        for (std::size_t at = 0; at < found.size(); ++at)
            EXPECT_EQ(counted.found[at].face, found[at].face) << at;
        EXPECT_EQ(counted.more, c.more) << c.limit << "/" << c.cap;
        EXPECT_EQ(counted.moreCapped, c.capped) << c.limit << "/" << c.cap;
    }
    EXPECT_TRUE(search.FindCounted("", 5, 100).found.empty());
    EXPECT_EQ(search.FindCounted("", 5, 100).more, 0u);
}

// Equal readings first, then those starting with the query, then those
// holding it, then faces that hold it; the list's order within each, and
// file order within a reading. The file mixes them all up.
TEST(FaceSearch, OrdersByGroupThenReadingListThenFile)
{
    const std::string file = imeLine("まねこ", "m1") + imeLine("ねこじた", "j1") + imeLine("いぬ", "(ねこ)")
                             + imeLine("ねこ", "n1") + imeLine("nekoB", "B1") + imeLine("くろねこ", "k1")
                             + imeLine("ネコ", "N1") + imeLine("ねこあし", "a1") + imeLine("うさぎ", "ねこ?")
                             + imeLine("NEKOA", "A1") + imeLine("ねこ", "n2") + imeLine("ネコミミ", "mm")
                             + imeLine("こねこ", "(ねこ)") + imeLine("nekoa", "a2") + imeLine("いぬ", "w")
                             + imeLine("ねこ", "n3") + imeLine("あひる", "ねこ") + imeLine("ねこじた", "j2");
    FaceFiles files;
    const Search finder(files.write("kao.txt", file), FaceFormat::Ime, files.missing(), "ja_JP");

    const std::vector<Hit> neko{
        {"ねこ", "n1"},
        {"ねこ", "n2"},
        {"ねこ", "n3"},
        {"ネコ", "N1"}, // equal
        {"ねこあし", "a1"},
        {"ねこじた", "j1"},
        {"ねこじた", "j2"},
        {"ネコミミ", "mm"}, // start
        {"くろねこ", "k1"},
        {"こねこ", "(ねこ)"},
        {"まねこ", "m1"}, // hold
        {"あひる", "ねこ"},
        {"いぬ", "(ねこ)"},
        {"うさぎ", "ねこ?"}, // faces
    };
    EXPECT_EQ(hits(finder, "ねこ"), neko);
    // Faces hold the query as typed only.
    EXPECT_EQ(hits(finder, "ネコ"), std::vector<Hit>(neko.begin(), neko.begin() + 11));

    // The list ignores case, then takes the bytes: NEKOA before nekoa, and
    // nekoa before nekoB although "B" < "a" as bytes.
    const std::vector<Hit> latin{{"NEKOA", "A1"}, {"nekoa", "a2"}, {"nekoB", "B1"}};
    EXPECT_EQ(hits(finder, "NeKo"), latin);

    // A bare C locale sorts as Japanese, as the reading list does.
    const Search inC(files.write("kao.txt", file), FaceFormat::Ime, files.missing(), "C");
    EXPECT_EQ(hits(inC, "ねこ"), neko);

    // Fewer wanted: the best ones, in the same order.
    for (std::size_t limit = 0; limit <= neko.size() + 1; ++limit) {
        const std::vector<Hit> first(neko.begin(), neko.begin() + std::min(limit, neko.size()));
        EXPECT_EQ(hits(finder, "ねこ", limit), first) << limit;
    }
    EXPECT_TRUE(hits(finder, "").empty());
}

TEST(FaceSearch, MatchesFacesAsTyped)
{
    const std::string file = imeLine("a", "(・ω・)") + imeLine("b", "(*´▽｀*)") + imeLine("c", "(^_^)")
                             + imeLine("d", "(タ)") // タ is 83 5E: its second byte is "^"
                             + imeLine("e", "(＾＿＾)") + imeLine("f", "Ω") + imeLine("g", "(∵)")
                             + "h\t(\x87\x9A)\tx\r\n"; // ∵ in the NEC row
    FaceFiles files;
    const Search finder(files.write("kao.txt", file), FaceFormat::Ime, files.missing(), "ja_JP");
    EXPECT_EQ(hits(finder, "ω"), (std::vector<Hit>{{"a", "(・ω・)"}}));
    EXPECT_EQ(hits(finder, "▽"), (std::vector<Hit>{{"b", "(*´▽｀*)"}}));
    EXPECT_EQ(hits(finder, "^"), (std::vector<Hit>{{"c", "(^_^)"}}));
    EXPECT_EQ(hits(finder, "＾"), (std::vector<Hit>{{"e", "(＾＿＾)"}}));
    EXPECT_EQ(hits(finder, "Ω"), (std::vector<Hit>{{"f", "Ω"}}));
    EXPECT_EQ(hits(finder, "(∵"), (std::vector<Hit>{{"g", "(∵)"}, {"h", "(∵)"}}));
    EXPECT_TRUE(hits(finder, "ﾀ").empty());
}

TEST(FaceSearch, GivesEachFaceItsReadingAndCategory)
{
    FaceFiles files;
    const std::string kao = files.write("kao.txt",
                                        imeLine("ねこ", "n1") + imeLine("ねこ", "n2")
                                            + imeLine("ねこまた", "m") + imeLine("ねこぜ", "z"));
    // ねこ is filed under two categories and counts under the one listed
    // first, which holds it in its second section; ねこぜ is only in a
    // comment line and in a section "Sections" does not list.
    // The same with each line end the store reads; a key runs to the first
    // "=", and a line of "=" alone is the empty key.
    std::string text
        = sjis("[Sections]\r\n動物=\r\nその他=\r\n\r\n[その他]\r\nねこ=\r\nねこまた=x=y"
               "\r\n;ねこぜ=\r\n=\r\n\r\n[動物]\r\nいぬ=\r\n[植物]\r\nねこぜ=\r\n[動物]\r\nねこ=\r\n");
    for (const char* end : {"\r\n", "\r", "\n"}) {
        std::string lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t stop = text.find("\r\n", at);
            lines += text.substr(at, stop - at) + end;
            at = stop + 2;
        }
        const std::string bunrui = files.write("kao.bnr", lines);
        const auto found = Search(kao, FaceFormat::Ime, bunrui, "ja_JP").Find("ねこ", 10);
        struct Expected {
            const char* kao;
            const char* yomi;
            const char* bunrui;
        };
        const Expected expected[] = {
            {"n1", "ねこ", "動物"}, {"n2", "ねこ", "動物"}, {"z", "ねこぜ", ""}, {"m", "ねこまた", "その他"}};
        ASSERT_EQ(found.size(), std::size(expected));
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].face.kao, expected[i].kao) << i;
            EXPECT_EQ(found[i].face.yomiText, expected[i].yomi) << i;
            EXPECT_EQ(found[i].face.yomi, sjis(expected[i].yomi)) << i;
            EXPECT_EQ(found[i].bunrui, sjis(expected[i].bunrui)) << i;
        }
    }

    // Without the category file, or with an empty one, nothing is filed.
    for (const std::string& none : {files.missing(), files.write("empty.bnr", "")}) {
        const auto unfiled = Search(kao, FaceFormat::Ime, none, "ja_JP").Find("ねこ", 10);
        ASSERT_EQ(unfiled.size(), 4u);
        for (const FoundKao& each : unfiled) {
            EXPECT_EQ(each.bunrui, "");
            EXPECT_FALSE(each.face.yomi.empty());
        }
    }
}

TEST(FaceSearch, MissingFaceFileThrowsFileError)
{
    FaceFiles files;
    EXPECT_THROW(Search(files.missing(), FaceFormat::Ime, files.missing(), "ja_JP"), FileError);
}

// The entries of random files against the file read the plain way, line by
// line: comments, escapes, line ends, Ctrl-Z and long lines as the readers
// and the parser take them. Every face of a reading is found for that
// reading in file order, and every face found is one of its reading's.
TEST(FaceSearch, TakesTheEntriesTheIndexTakes)
{
    const std::vector<std::string> readings{
        sjis("ねこ"), sjis("ネコ"), sjis("ﾈｺ"), "neko", "NEKO", ";neko", "ne\nko", "\x82"};
    const std::vector<std::string> faces{"(^_^)",
                                         "\"a:b\"",
                                         "c\\\\d",
                                         "e\\f",
                                         "x:y",
                                         "",
                                         ":",
                                         std::string(300, 'w') + "\tlong",
                                         sjis("(・ω・)")};
    const LineShape shape{readings,
                          RandomFaceFile::oneIn(10, "", "\t"),
                          faces,
                          {"\t" + sjis("顔"), ":" + sjis("顔")},
                          {"\r\n", "\r\n", "\r", "\n", "", "\r\n\n"}};
    RandomFaceFile random(99);
    FaceFiles files;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = random.lines(shape, random.below(40));
        if (random.chance(10))
            random.insertCtrlZ(bytes);
        const std::string path = files.write("kao.txt", bytes);
        for (const std::string fepKind : {"IME", "WXG"}) {
            const PlainFaceFile plain(path, FaceFormatOf(fepKind));
            std::map<std::string, std::vector<std::string>> lists;
            const auto listOf = [&](const std::string& yomi) -> const std::vector<std::string>& {
                auto [it, added] = lists.try_emplace(yomi);
                if (added)
                    it->second = plain.facesOf(yomi);
                return it->second;
            };
            const Search finder(path, FaceFormatOf(fepKind), files.missing(), "ja_JP");
            for (const std::string& yomi : readings) {
                std::vector<std::string> sameReading;
                for (const FoundKao& found : finder.Find(Cp932ToUtf8(yomi), 100000)) {
                    if (found.face.yomi == yomi)
                        sameReading.push_back(found.face.kao);
                    const std::vector<std::string>& ofItsReading = listOf(found.face.yomi);
                    ASSERT_NE(std::find(ofItsReading.begin(), ofItsReading.end(), found.face.kao),
                              ofItsReading.end())
                        << "round " << round << " " << fepKind;
                }
                ASSERT_EQ(sameReading, listOf(yomi))
                    << "round " << round << " " << fepKind << " reading " << testing::PrintToString(yomi);
            }
        }
    }
}

// "Mozc" files are UTF-8: faces come as the file's bytes and are found as
// typed, readings are filed as code page 932 takes them, look-alikes mapped,
// and a reading code page 932 cannot hold is filed nowhere.
TEST(FaceSearch, MozcFacesAreUtf8AndReadingsAreFiledAsTheyMap)
{
    FaceFiles files;
    const std::string kao = files.write("kao.txt",
                                        "\xEF\xBB\xBF" // a byte order mark before the first reading
                                        "ねこ\t(=^・ω・^=)\tcomment\n"
                                        "# ねこ\tcomment line\n"
                                        "ねこ〜\t(ΦωΦ)\r\n"
                                        "ʕ•ᴥ•ʔ\tbear\r"
                                        "くま\tʕ•ᴥ•ʔ\n");
    const std::string bunrui
        = files.write("kao.bnr", sjis("[Sections]\r\n動物=\r\n\r\n[動物]\r\nねこ～=\r\nくま=\r\n"));
    const Search finder(kao, FaceFormat::Mozc, bunrui, "ja_JP");
    struct Expected {
        const char* kao;
        const char* yomiText;
        const char* yomi; // as code page 932 holds it
        const char* bunrui;
    };
    const auto check = [&](std::string_view query, std::vector<Expected> expected) {
        const auto found = finder.Find(query, 10);
        ASSERT_EQ(found.size(), expected.size()) << query;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].face.kao, expected[i].kao) << query << " " << i;
            EXPECT_EQ(found[i].face.yomiText, expected[i].yomiText) << query << " " << i;
            EXPECT_EQ(found[i].face.yomi, sjis(expected[i].yomi)) << query << " " << i;
            EXPECT_EQ(found[i].bunrui, sjis(expected[i].bunrui)) << query << " " << i;
        }
    };
    check("ねこ", {{"(=^・ω・^=)", "ねこ", "ねこ", ""}, {"(ΦωΦ)", "ねこ〜", "ねこ～", "動物"}});
    // ～ as code page 932 holds it, or 〜 as input methods type it.
    check("ねこ～", {{"(ΦωΦ)", "ねこ〜", "ねこ～", "動物"}});
    check("ネコ〜", {{"(ΦωΦ)", "ねこ〜", "ねこ～", "動物"}});
    // A reading holding ᴥ, then a face holding it.
    check("ᴥ", {{"bear", "ʕ•ᴥ•ʔ", "", ""}, {"ʕ•ᴥ•ʔ", "くま", "くま", "動物"}});
    check("ΦωΦ", {{"(ΦωΦ)", "ねこ〜", "ねこ～", "動物"}});
}

// Mozc entries against the file read the plain way, each line's reading
// filed on its own: for each filed reading, the faces found under it are
// those of the lines filed as it (readings that file alike come as separate
// readings, so their faces are compared as a whole).
TEST(FaceSearch, TakesTheMozcEntriesTheIndexTakes)
{
    const std::vector<std::string> readings{
        "ねこ", "ねこ〜", "ねこ～", "ネコ", "neko", "NEKO", "ʕ•ᴥ•ʔ", "#ねこ", "!ねこ", ""};
    const std::vector<std::string> faces{"(=^・ω・^=)", "ʕ•ᴥ•ʔ", "(ΦωΦ)", "", "a\tb", "(^_^)"};
    const LineShape shape{
        readings, RandomFaceFile::oneIn(8, "", "\t"), faces, {"\tcomment", ""}, {"\n", "\r\n", "\r", "\n\n"}};
    RandomFaceFile random(5);
    FaceFiles files;
    for (int round = 0; round < 200; ++round) {
        std::string bytes = random.chance(4) ? "\xEF\xBB\xBF" : "";
        bytes += random.lines(shape, random.below(30));
        const std::string path = files.write("kao.txt", bytes);
        const Search finder(path, FaceFormat::Mozc, files.missing(), "ja_JP");
        const PlainFaceFile plain(path, FaceFormat::Mozc);
        for (const std::string& reading : readings) {
            std::string filed;
            if (reading.empty() || !Utf8ToCp932Mapped(reading, filed))
                continue;
            std::vector<std::string> expected = plain.facesOf(filed);
            std::vector<std::string> found;
            for (const FoundKao& each : finder.Find(reading, 100000)) {
                if (each.face.yomi == filed)
                    found.push_back(each.face.kao);
            }
            std::sort(expected.begin(), expected.end());
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, expected) << "round " << round << " reading " << reading;
        }
    }
}

// The search written the plain way: every line parsed, every reading and
// face decoded and folded on its own, a stable sort by group and then by
// the collator. Random files and queries of kana in their forms, Latin in
// both cases and widths, and faces whose second bytes look like ASCII.
class PlainSearch
{
public:
    PlainSearch(const std::string& path)
        : m_entries(PlainFaceFile(path, FaceFormat::Ime).entries())
    {
        UErrorCode error = U_ZERO_ERROR;
        m_collator.reset(ucol_open("ja_JP", &error));
        ucol_setAttribute(m_collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &error);
        ucol_setStrength(m_collator.get(), UCOL_SECONDARY);
    }

    std::vector<Hit> find(const std::string& query) const
    {
        const std::string folded = FoldForSearch(query);
        if (folded.empty())
            return {};
        std::vector<std::pair<int, const FaceEntry*>> found;
        for (const FaceEntry& entry : m_entries) {
            const std::string reading = FoldForSearch(Cp932ToUtf8(entry.yomi));
            const auto at = reading.find(folded);
            if (at != std::string::npos)
                found.emplace_back(reading == folded ? 0 : at == 0 ? 1 : 2, &entry);
            else if (Cp932ToUtf8(entry.kao).find(query) != std::string::npos)
                found.emplace_back(3, &entry);
        }
        std::stable_sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            const std::u16string x = utf16(a.second->yomi);
            const std::u16string y = utf16(b.second->yomi);
            const UCollationResult order = ucol_strcoll(m_collator.get(),
                                                        x.data(),
                                                        static_cast<int32_t>(x.size()),
                                                        y.data(),
                                                        static_cast<int32_t>(y.size()));
            if (order != UCOL_EQUAL)
                return order == UCOL_LESS;
            return a.second->yomi < b.second->yomi;
        });
        std::vector<Hit> result;
        for (const auto& [group, entry] : found)
            result.push_back({Cp932ToUtf8(entry->yomi), Cp932ToUtf8(entry->kao)});
        return result;
    }

private:
    struct Closer {
        void operator()(UCollator* collator) const { ucol_close(collator); }
    };

    static std::u16string utf16(const std::string& bytes)
    {
        const std::string text = Cp932ToUtf8(bytes);
        std::u16string units(text.size(), u'\0');
        int32_t length = 0;
        UErrorCode error = U_ZERO_ERROR;
        u_strFromUTF8(units.data(),
                      static_cast<int32_t>(units.size()),
                      &length,
                      text.data(),
                      static_cast<int32_t>(text.size()),
                      &error);
        units.resize(static_cast<std::size_t>(length));
        return units;
    }

    std::vector<FaceEntry> m_entries;
    std::unique_ptr<UCollator, Closer> m_collator;
};

TEST(FaceSearch, AgreesWithPlainSearchOnRandomFiles)
{
    const std::vector<std::string> kana{
        "か", "カ", "ｶ", "が", "ｶﾞ", "ね", "ネ", "ﾈ", "こ", "ー", "ｰ", "ゞ", "ヾ"};
    const std::vector<std::string> latin{"a", "A", "Ａ", "ａ", "b", "B"};
    const std::vector<std::string> face{"^", "_", "(", ")", "タ", "ω", "Ω", "∵", "ね", "ネ", "ｶ", "a", "A"};
    RandomFaceFile random(4321);
    FaceFiles files;
    for (int round = 0; round < 40; ++round) {
        std::string bytes;
        const std::size_t lines = 1 + random.below(60);
        for (std::size_t i = 0; i < lines; ++i) {
            const std::string yomi = random.word(random.chance(4) ? latin : kana, 4);
            bytes += imeLine(yomi, random.word(face, 5));
        }
        const std::string path = files.write("kao.txt", bytes);
        const PlainSearch plain(path);
        const Search finder(path, FaceFormat::Ime, files.missing(), "ja_JP");
        for (int query = 0; query < 30; ++query) {
            const std::string text = random.word(query % 3 == 0 ? face : query % 3 == 1 ? kana : latin, 2);
            ASSERT_EQ(hits(finder, text), plain.find(text)) << "round " << round << " query " << text;
        }
    }
}

} // namespace

namespace {

// Pieces of raw lines of code page 932: kanji whose second byte is a
// half-width kana (文 is 95 B6, and B6 is ｶ), runs of lead bytes of odd and
// even length, marks that join the kana before them, bytes that are no code.
// The lines add comments, lone LFs and CR-only line ends.
const std::vector<std::string>& rawPieces()
{
    static const std::vector<std::string> pieces{sjis("か"), sjis("カ"), sjis("ｶ"),  sjis("ﾞ"),  sjis("が"),
                                                 sjis("文"), sjis("顔"), sjis("㌍"), sjis("ぁ"), sjis("ゃ"),
                                                 sjis("ω"),  sjis("ｩ"),  sjis("ヵ"), "a",        "A",
                                                 "\x85\x82", "\x82",     "\xA9",     "(",        "^"};
    return pieces;
}

const std::vector<std::string> kRawQueries{"か",
                                           "カ",
                                           "ｶ",
                                           "が",
                                           "ｶﾞ",
                                           "かろ",
                                           "㌍",
                                           "カロリー",
                                           "ω",
                                           "文",
                                           "顔文",
                                           "a",
                                           "ｩ",
                                           "ぁ",
                                           "ゃa",
                                           "(",
                                           "^",
                                           "\xEF\xBF\xBD"};

} // namespace

// Which bytes are the second byte of a code is told from the bytes alone;
// the search must find what decoding every line finds, no more, no less.
TEST(FaceSearch, AgreesWithPlainSearchOnRawBytes)
{
    RandomFaceFile random(77);
    FaceFiles files;
    for (int round = 0; round < 60; ++round) {
        std::string bytes;
        const std::size_t lines = 1 + random.below(40);
        for (std::size_t i = 0; i < lines; ++i)
            bytes += random.rawLine(rawPieces());
        if (round % 10 == 9)
            random.insertCtrlZ(bytes); // the file ends there
        const std::string path = files.write("kao.txt", bytes);
        const PlainSearch plain(path);
        const Search finder(path, FaceFormat::Ime, files.missing(), "ja_JP");
        for (const std::string& query : kRawQueries) {
            const std::vector<Hit> expected = plain.find(query);
            ASSERT_EQ(hits(finder, query), expected) << "round " << round << " query " << query;
            // A few, which the readings starting with the query may give alone.
            const std::size_t few = 1 + round % 4;
            ASSERT_EQ(hits(finder, query, few),
                      std::vector<Hit>(expected.begin(), expected.begin() + std::min(few, expected.size())))
                << "round " << round << " query " << query << " limit " << few;
        }
    }
}

// A file of many blocks: lines that cross from
// one block into the next, a line longer than a block, and a Ctrl-Z late
// in the file with matching lines after it.
TEST(FaceSearch, AgreesWithPlainSearchAcrossBlocks)
{
    RandomFaceFile random(78);
    const std::string filler = imeLine("ねこ", "(=^・ω・^=)");
    std::string bytes;
    while (bytes.size() < 1300 * 1024) {
        if (random.chance(40))
            bytes += random.rawLine(rawPieces());
        else
            bytes += filler;
        if (bytes.size() > 600 * 1024 && bytes.size() < 610 * 1024)
            bytes += sjis("か") + "\t" + std::string(300 * 1024, '^') + sjis("ｶ") + "\t\r\n";
    }
    bytes.insert(1200 * 1024, 1, '\x1A');
    for (int i = 0; i < 400; ++i)
        bytes += imeLine("ゐ", "(after the end)");
    FaceFiles files;
    const std::string path = files.write("kao.txt", bytes);
    const PlainSearch plain(path);
    const Search finder(path, FaceFormat::Ime, files.missing(), "ja_JP");
    for (const std::string query : {"か", "ｶ", "が", "㌍", "文", "ゐ"}) {
        const std::vector<Hit> expected = plain.find(query);
        ASSERT_EQ(hits(finder, query, 100000), expected) << query;
        ASSERT_EQ(
            hits(finder, query, 5),
            std::vector<Hit>(expected.begin(), expected.begin() + std::min<std::size_t>(5, expected.size())))
            << query;
    }
}

// Many readings to sort: their keys, made once and kept, must sort as one
// collator sorts them.
TEST(FaceSearch, SortsManyReadingsAsOneCollatorDoes)
{
    const std::vector<std::string> kana{"か", "カ", "ｶ", "が", "き", "キ", "ぎ", "ー", "ゃ", "ャ", "a", "A"};
    RandomFaceFile random(9);
    std::string bytes;
    std::set<std::string> readings;
    while (readings.size() < 3000) {
        const std::string reading = "か" + random.word(kana, 4);
        if (readings.insert(reading).second)
            bytes += imeLine(reading, "(^_^)");
    }
    FaceFiles files;
    const std::string path = files.write("kao.txt", bytes);
    const PlainSearch plain(path);
    const Search finder(path, FaceFormat::Ime, files.missing(), "ja_JP");
    ASSERT_EQ(hits(finder, "か", 100000), plain.find("か"));
}
