#include "core/search/KaoFinder.h"

#include "core/ini/IniDocument.h"
#include "core/io/FileError.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/ImeFileText.h"
#include "core/kaofile/KaoEntries.h"
#include "core/kaofile/KaoLookup.h"
#include "core/kaofile/TextFileReader.h"
#include "core/search/BunruiIndex.h"
#include "core/search/ByteSearch.h"
#include "core/text/Cp932.h"
#include "core/text/Cp932Table.h"
#include "core/text/SearchFold.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace {

// The Shift_JIS bytes of a text the test writes as UTF-8.
std::string sjis(std::string_view text)
{
    std::string bytes;
    if (!Utf8ToCp932(text, bytes))
        throw std::invalid_argument("not in code page 932: " + std::string(text));
    return bytes;
}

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

std::vector<Hit> hits(const KaoFinder& finder, std::string_view query, std::size_t limit = 1000)
{
    std::vector<Hit> result;
    for (const FoundKao& found : finder.Find(query, limit))
        result.push_back({found.yomiText, Cp932ToUtf8(found.kao)});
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

TEST(SearchFold, FoldsWidthKanaAndCase)
{
    struct Case {
        const char* typed;
        const char* folded;
    };
    const Case cases[] = {
        {"ネコ", "ねこ"},
        {"ﾈｺ", "ねこ"},           // half-width katakana
        {"ｶﾞｷﾞﾊﾟ", "がぎぱ"},     // voiced marks join the kana before them
        {"ｰ", "ー"},              // the long vowel mark stays one
        {"ヴァヵヶ", "ゔぁゕゖ"}, // the whole run ァ..ヶ
        {"ヽヾ", "ゝゞ"},
        {"ヷ", "ヷ"}, // beyond ヶ
        {"ＫａＯ", "kao"},
        {"KaO", "kao"},
        {"Straße", "strasse"}, // full case folding
        {"ﾈｺＮｅｋｏ ﾈｺ!", "ねこneko ねこ!"},
        {"㌔", "きろ"},      // a square word is its letters
        {"ねこ〜", "ねこ~"}, // as input methods type it
        {"ねこ～", "ねこ~"}, // as code page 932 holds it
        {"−１", "-1"},
        {"猫", "猫"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoldForSearch(c.typed), c.folded) << c.typed;
}

// Needles at every offset of the vector steps and across their ends, in
// bytes where the first and last bytes of the needle are common.
TEST(ByteSearch, FindsWhatFindFinds)
{
    std::mt19937 random(11);
    const std::string alphabet = "\x82\xA9\xE3\x81"
                                 "ab";
    for (int round = 0; round < 20000; ++round) {
        std::string haystack;
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i)
            haystack.push_back(alphabet[random() % alphabet.size()]);
        std::string needle;
        if (!haystack.empty() && random() % 2) {
            const std::size_t from = random() % haystack.size();
            needle = haystack.substr(from, 1 + random() % 5);
        } else {
            for (int i = static_cast<int>(random() % 5); i >= 0; --i)
                needle.push_back(alphabet[random() % alphabet.size()]);
        }
        const char* found = FindBytes(haystack.data(), haystack.size(), needle);
        const std::size_t expected = haystack.find(needle);
        ASSERT_EQ(found ? static_cast<std::size_t>(found - haystack.data()) : std::string::npos, expected)
            << testing::PrintToString(haystack) << " " << testing::PrintToString(needle);
    }
}

TEST(Cp932Table, DecodesAndFoldsEveryCodeAsTheConverterDoes)
{
    const Cp932Table& table = Cp932Table::instance();
    std::size_t decoded = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = -1; second < 256; ++second) {
            std::string bytes(1, static_cast<char>(first));
            if (second >= 0)
                bytes.push_back(static_cast<char>(second));
            const std::string text = Cp932ToUtf8(bytes);
            std::string utf8 = "x";
            std::u16string utf16 = u"x";
            std::string folded = "x";
            if (table.decodeUtf8(bytes, utf8)) {
                ASSERT_EQ(utf8, "x" + text) << testing::PrintToString(bytes);
                ASSERT_TRUE(table.decode(bytes, utf16));
                ++decoded;
            } else {
                ASSERT_EQ(utf8, "x");
                // Only bytes the converter cannot decode are left to it.
                ASSERT_NE(text.find("\uFFFD"), std::string::npos) << testing::PrintToString(bytes);
            }
            if (table.fold(bytes, folded))
                ASSERT_EQ(folded, "x" + FoldForSearch(text)) << testing::PrintToString(bytes);
            else
                ASSERT_EQ(folded, "x");
        }
    }
    // Most codes come out of the table: kana, kanji, symbols, ASCII.
    EXPECT_GT(decoded, 7000u * 256u / 100u);
}

// Strings of codes that change when put together: voiced marks after kana,
// square words, undecodable bytes; what the table gives must be what the
// converter and FoldForSearch give, and the table must give most of them.
TEST(Cp932Table, FoldsStringsAsFoldForSearchDoes)
{
    const std::vector<std::string> pieces{sjis("か"),
                                          sjis("カ"),
                                          sjis("ｶ"),
                                          sjis("ﾞ"),
                                          sjis("ﾟ"),
                                          sjis("゛"),
                                          sjis("ヽ"),
                                          sjis("ヾ"),
                                          sjis("ｰ"),
                                          sjis("Ａ"),
                                          sjis("㌔"),
                                          sjis("∵"),
                                          "A",
                                          "\x82",
                                          "\x85\x40",
                                          "\xFD"};
    const Cp932Table& table = Cp932Table::instance();
    std::mt19937 random(2024);
    int byTable = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 6);
        for (int i = 0; i < length; ++i)
            bytes += pieces[random() % pieces.size()];
        std::string folded;
        if (table.fold(bytes, folded)) {
            ASSERT_EQ(folded, FoldForSearch(Cp932ToUtf8(bytes))) << testing::PrintToString(bytes);
            ++byTable;
        }
    }
    EXPECT_GT(byTable, 2000);
}

// The same for UTF-8 text, as Mozc readings are folded: characters code
// page 932 holds by table, anything else (look-alikes, characters beyond
// it, bytes that are not UTF-8) left to FoldForSearch.
TEST(Cp932Table, FoldsUtf8AsFoldForSearchDoes)
{
    const std::vector<std::string> pieces{"か",
                                          "カ",
                                          "ｶ",
                                          "ﾞ",
                                          "〜",
                                          "～",
                                          "Ａ",
                                          "A",
                                          "㌔",
                                          "ʕ",
                                          "\U0001F600",
                                          std::string(1, '\0'),
                                          "\xE3\x81",      // cut off
                                          "\xC0\xAF",      // too long a form
                                          "\xE0\x80\x80",  // too long a form of U+0000
                                          "\xED\xA0\x80"}; // a surrogate
    const Cp932Table& table = Cp932Table::instance();
    std::mt19937 random(2025);
    int byTable = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 5);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % (random() % 4 == 0 ? pieces.size() : 8)];
        std::string folded(Cp932Table::foldRoom(text.size()), '\0');
        if (char* end = table.foldUtf8(text, folded.data())) {
            folded.resize(static_cast<std::size_t>(end - folded.data()));
            ASSERT_EQ(folded, FoldForSearch(text)) << testing::PrintToString(text);
            ++byTable;
        }
    }
    EXPECT_GT(byTable, 2000);
}

TEST(Cp932Table, CodesOfACharacterAreEveryCodeThatDecodesToIt)
{
    const Cp932Table& table = Cp932Table::instance();
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            std::u16string text;
            if (!table.decode(code, text) || text.size() != 1)
                continue; // two single-byte codes
            const std::vector<std::string> codes = table.codesOf(text.at(0));
            ASSERT_NE(std::find(codes.begin(), codes.end(), code), codes.end());
            for (const std::string& other : codes)
                ASSERT_EQ(Cp932ToUtf8(other), Cp932ToUtf8(code));
        }
    }
    // ∵ is held in the NEC and the IBM rows as well.
    EXPECT_GE(table.codesOf(u'\u2235').size(), 2u);
}

TEST(KaoFinder, MatchesReadingsAfterFoldingBoth)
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
        const KaoFinder finder(path, "IME", files.missing(), "ja_JP");
        const std::vector<Hit> expected
            = c.found ? std::vector<Hit>{{c.yomi, "(=^.^=)"}} : std::vector<Hit>{};
        EXPECT_EQ(hits(finder, c.query), expected) << c.yomi << " / " << c.query;
    }
}

// Equal readings first, then those starting with the query, then those
// holding it, then faces that hold it; the list's order within each, and
// file order within a reading. The file mixes them all up.
TEST(KaoFinder, OrdersByGroupThenReadingListThenFile)
{
    const std::string file = imeLine("まねこ", "m1") + imeLine("ねこじた", "j1") + imeLine("いぬ", "(ねこ)")
                             + imeLine("ねこ", "n1") + imeLine("nekoB", "B1") + imeLine("くろねこ", "k1")
                             + imeLine("ネコ", "N1") + imeLine("ねこあし", "a1") + imeLine("うさぎ", "ねこ?")
                             + imeLine("NEKOA", "A1") + imeLine("ねこ", "n2") + imeLine("ネコミミ", "mm")
                             + imeLine("こねこ", "(ねこ)") + imeLine("nekoa", "a2") + imeLine("いぬ", "w")
                             + imeLine("ねこ", "n3") + imeLine("あひる", "ねこ") + imeLine("ねこじた", "j2");
    FaceFiles files;
    const KaoFinder finder(files.write("kao.txt", file), "IME", files.missing(), "ja_JP");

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
    const KaoFinder inC(files.write("kao.txt", file), "IME", files.missing(), "C");
    EXPECT_EQ(hits(inC, "ねこ"), neko);

    // Fewer wanted: the best ones, in the same order.
    for (std::size_t limit = 0; limit <= neko.size() + 1; ++limit) {
        const std::vector<Hit> first(neko.begin(), neko.begin() + std::min(limit, neko.size()));
        EXPECT_EQ(hits(finder, "ねこ", limit), first) << limit;
    }
    EXPECT_TRUE(hits(finder, "").empty());
}

TEST(KaoFinder, MatchesFacesAsTyped)
{
    const std::string file = imeLine("a", "(・ω・)") + imeLine("b", "(*´▽｀*)") + imeLine("c", "(^_^)")
                             + imeLine("d", "(タ)") // タ is 83 5E: its second byte is "^"
                             + imeLine("e", "(＾＿＾)") + imeLine("f", "Ω") + imeLine("g", "(∵)")
                             + "h\t(\x87\x9A)\tx\r\n"; // ∵ in the NEC row
    FaceFiles files;
    const KaoFinder finder(files.write("kao.txt", file), "IME", files.missing(), "ja_JP");
    EXPECT_EQ(hits(finder, "ω"), (std::vector<Hit>{{"a", "(・ω・)"}}));
    EXPECT_EQ(hits(finder, "▽"), (std::vector<Hit>{{"b", "(*´▽｀*)"}}));
    EXPECT_EQ(hits(finder, "^"), (std::vector<Hit>{{"c", "(^_^)"}}));
    EXPECT_EQ(hits(finder, "＾"), (std::vector<Hit>{{"e", "(＾＿＾)"}}));
    EXPECT_EQ(hits(finder, "Ω"), (std::vector<Hit>{{"f", "Ω"}}));
    EXPECT_EQ(hits(finder, "(∵"), (std::vector<Hit>{{"g", "(∵)"}, {"h", "(∵)"}}));
    EXPECT_TRUE(hits(finder, "ﾀ").empty());
}

TEST(KaoFinder, GivesEachFaceItsReadingAndCategory)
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
        const auto found = KaoFinder(kao, "IME", bunrui, "ja_JP").Find("ねこ", 10);
        struct Expected {
            const char* kao;
            const char* yomi;
            const char* bunrui;
        };
        const Expected expected[] = {
            {"n1", "ねこ", "動物"}, {"n2", "ねこ", "動物"}, {"z", "ねこぜ", ""}, {"m", "ねこまた", "その他"}};
        ASSERT_EQ(found.size(), std::size(expected));
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].kao, expected[i].kao) << i;
            EXPECT_EQ(found[i].yomiText, expected[i].yomi) << i;
            EXPECT_EQ(found[i].yomi, sjis(expected[i].yomi)) << i;
            EXPECT_EQ(found[i].bunrui, sjis(expected[i].bunrui)) << i;
        }
    }

    // Without the category file, or with an empty one, nothing is filed.
    for (const std::string& none : {files.missing(), files.write("empty.bnr", "")}) {
        const auto unfiled = KaoFinder(kao, "IME", none, "ja_JP").Find("ねこ", 10);
        ASSERT_EQ(unfiled.size(), 4u);
        for (const FoundKao& each : unfiled) {
            EXPECT_EQ(each.bunrui, "");
            EXPECT_FALSE(each.yomi.empty());
        }
    }
}

// Random category files against the store's own reading of them: each
// section "Sections" lists, in its order, and the first that holds a key.
// Keys of one byte and the empty key, comment lines, values holding "=",
// lines with no "=", sections written twice, every line end, and lines
// long enough to cross the 64 bytes looked at a time.
TEST(BunruiIndex, FilesAsTheStoreReadsTheListedSections)
{
    const std::vector<std::string> keys{"a",
                                        "b",
                                        "ab",
                                        "",
                                        sjis("ね"),
                                        sjis("ねこ"),
                                        sjis("か"),
                                        std::string(70, 'x'),
                                        sjis("ねこ") + std::string(60, 'y')};
    const std::vector<std::string> names{"A", "B", "C", sjis("その他")};
    const std::vector<std::string> ends{"\r\n", "\r", "\n"};
    std::mt19937 random(2024);
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    FaceFiles files;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        if (random() % 4 == 0)
            text += "a=" + pick(ends); // before any section
        text += "[Sections]" + pick(ends);
        const int listed = static_cast<int>(random() % 5);
        for (int i = 0; i < listed; ++i)
            text += pick(names) + "=" + pick(ends);
        const int sections = static_cast<int>(random() % 6);
        for (int i = 0; i < sections; ++i) {
            text += "[" + pick(names) + "]" + pick(ends);
            if (round % 2 == 0)
                text += std::string(62, 'x') + "=\n"; // the next line starts 64 bytes on
            const int lines = static_cast<int>(random() % 12);
            for (int j = 0; j < lines; ++j) {
                switch (random() % 6) {
                case 0:
                    text += ";" + pick(keys) + "=";
                    break;
                case 1:
                    text += pick(keys); // no "="
                    break;
                case 2:
                    text += pick(keys) + "=" + pick(keys) + "=" + pick(keys);
                    break;
                default:
                    text += pick(keys) + "=";
                    break;
                }
                // The last line of the file may have no end.
                if (random() % 20 != 0 || j + 1 < lines || i + 1 < sections)
                    text += pick(ends);
            }
        }
        const std::string path = files.write("kao.bnr", text);

        std::string copy = text;
        IniDocument document(copy);
        std::vector<std::string> listedNames;
        for (const std::string_view name : document.ReadSection("Sections"))
            listedNames.emplace_back(name);
        std::vector<std::string_view> sought(keys.begin(), keys.end());
        sought.push_back("zz");    // filed nowhere
        sought.push_back(keys[1]); // asked twice
        sought.push_back(";a");    // only ever in comment lines
        std::vector<std::string> expected(sought.size());
        for (std::size_t i = 0; i < sought.size(); ++i) {
            for (const std::string& name : listedNames) {
                const std::vector<std::string_view> held = document.ReadSection(name);
                if (std::find(held.begin(), held.end(), sought[i]) != held.end()) {
                    expected[i] = name;
                    break;
                }
            }
        }
        const BunruiIndex index(path);
        ASSERT_EQ(index.categoriesOf(sought), expected) << "round " << round << "\n" << text;
    }
}

// The bar stays open while the user edits the categories: each look-up
// takes the file as it is then, whether it was replaced, written over in
// place with as many bytes, or removed.
TEST(BunruiIndex, TakesTheFileAsItIsAtEachLookUp)
{
    FaceFiles files;
    const auto write = [&](const char* category) {
        return sjis(std::string("[Sections]\r\n") + category + "=\r\n[" + category + "]\r\nねこ=\r\n");
    };
    const std::string path = files.write("kao.bnr", write("動物"));
    const BunruiIndex index(path);
    const std::string nekoBytes = sjis("ねこ");
    const std::vector<std::string_view> neko{nekoBytes};
    const auto categoryNow = [&] { return Cp932ToUtf8(index.categoriesOf(neko).front()); };
    EXPECT_EQ(categoryNow(), "動物");

    struct Step {
        const char* what;
        std::function<void()> change;
        const char* category;
    };
    const std::vector<Step> steps{
        {"replaced",
         [&] {
             const std::string next = files.write("kao.bnr.new", write("その他"));
             std::filesystem::rename(next, path);
         },
         "その他"},
        {"written over in place",
         [&] {
             // As many bytes, and a time of its own, as a second edit in
             // the same tick of a coarse clock would not give.
             std::ofstream(path, std::ios::binary | std::ios::in) << write("食べ物");
             const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         "食べ物"},
        {"removed", [&] { std::filesystem::remove(path); }, ""},
        {"written again", [&] { files.write("kao.bnr", write("動物")); }, "動物"},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(categoryNow(), step.category) << step.what;
    }
}

TEST(KaoFinder, MissingFaceFileThrowsFileError)
{
    FaceFiles files;
    EXPECT_THROW(KaoFinder(files.missing(), "IME", files.missing(), "ja_JP"), FileError);
}

// The scanner against the line-by-line reading: random files over the
// bytes the rules care about, long enough to span the reader's blocks and
// the scanner's words at any offset.
TEST(KaoEntries, GivesWhatParsingEachLineGives)
{
    const std::vector<std::string> pieces{"a",
                                          "bb",
                                          "\t",
                                          "\r",
                                          "\n",
                                          "\r\n",
                                          ";",
                                          "\x1A",
                                          sjis("ネコ"),
                                          std::string(130, 'f'),
                                          std::string(70, 'g')};
    std::mt19937 random(7);
    FaceFiles files;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % (round % 100 == 0 ? 120000 : 80));
        for (int i = 0; i < count; ++i) {
            const std::size_t piece = random() % pieces.size();
            // Ctrl-Z ends the file: rare, so that most files run long.
            if (piece != 7 || random() % 20 == 0)
                bytes += pieces[piece];
        }
        const std::string path = files.write("kao.txt", bytes);
        for (const std::string fepKind : {"IME", "WXG"}) {
            std::vector<std::pair<std::string, std::string>> expected;
            TextFileReader reader(path);
            std::string yomi;
            std::string kao;
            while (!reader.eof()) {
                bool written = false;
                if (ParseKaoLineView(fepKind, reader.readLine(), yomi, kao, &written) == OtherLine && written)
                    expected.emplace_back(yomi, kao);
            }
            std::vector<std::pair<std::string, std::string>> taken;
            bool sameWasRight = true;
            ForEachKaoEntry(path, fepKind, [&](std::string_view y, std::string_view k, bool sameYomi) {
                if (sameYomi && (taken.empty() || taken.back().first != y))
                    sameWasRight = false;
                taken.emplace_back(y, k);
            });
            ASSERT_EQ(taken, expected) << "round " << round << " " << fepKind;
            ASSERT_TRUE(sameWasRight) << "round " << round << " " << fepKind;
        }
    }
}

// The entries of random files against FindKaoList: comments, escapes, line
// ends, Ctrl-Z and long lines as it takes them. Every face FindKaoList gives
// for a reading is found for that reading in file order, and every face
// found is one FindKaoList gives for its reading.
TEST(KaoFinder, TakesTheEntriesFindKaoListTakes)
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
    const std::vector<std::string> ends{"\r\n", "\r\n", "\r", "\n", "", "\r\n\n"};
    std::mt19937 random(99);
    FaceFiles files;
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int lines = static_cast<int>(random() % 40);
        for (int i = 0; i < lines; ++i) {
            bytes += readings[random() % readings.size()];
            bytes += random() % 10 == 0 ? "" : "\t";
            bytes += faces[random() % faces.size()];
            bytes += random() % 2 ? "\t" + sjis("顔") : ":" + sjis("顔");
            bytes += ends[random() % ends.size()];
        }
        if (random() % 10 == 0)
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1)), '\x1A');
        const std::string path = files.write("kao.txt", bytes);
        for (const std::string fepKind : {"IME", "WXG"}) {
            std::map<std::string, std::vector<std::string>> lists;
            const auto listOf = [&](const std::string& yomi) -> const std::vector<std::string>& {
                auto [it, added] = lists.try_emplace(yomi);
                if (added)
                    FindKaoList(
                        path, fepKind, yomi, [&](const std::string& kao) { it->second.push_back(kao); });
                return it->second;
            };
            const KaoFinder finder(path, fepKind, files.missing(), "ja_JP");
            for (const std::string& yomi : readings) {
                std::vector<std::string> sameReading;
                for (const FoundKao& found : finder.Find(Cp932ToUtf8(yomi), 100000)) {
                    if (found.yomi == yomi)
                        sameReading.push_back(found.kao);
                    const std::vector<std::string>& ofItsReading = listOf(found.yomi);
                    ASSERT_NE(std::find(ofItsReading.begin(), ofItsReading.end(), found.kao),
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
TEST(KaoFinder, MozcFacesAreUtf8AndReadingsAreFiledAsTheyMap)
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
    const KaoFinder finder(kao, "Mozc", bunrui, "ja_JP");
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
            EXPECT_EQ(found[i].kao, expected[i].kao) << query << " " << i;
            EXPECT_EQ(found[i].yomiText, expected[i].yomiText) << query << " " << i;
            EXPECT_EQ(found[i].yomi, sjis(expected[i].yomi)) << query << " " << i;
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

// Mozc entries against FindKaoList, which takes the reading as it is filed:
// for each filed reading, the faces found under it are those FindKaoList
// gives for it (readings that file alike come as separate readings, so
// their faces are compared as a whole).
TEST(KaoFinder, TakesTheMozcEntriesFindKaoListTakes)
{
    const std::vector<std::string> readings{
        "ねこ", "ねこ〜", "ねこ～", "ネコ", "neko", "NEKO", "ʕ•ᴥ•ʔ", "#ねこ", "!ねこ", ""};
    const std::vector<std::string> faces{"(=^・ω・^=)", "ʕ•ᴥ•ʔ", "(ΦωΦ)", "", "a\tb", "(^_^)"};
    const std::vector<std::string> ends{"\n", "\r\n", "\r", "\n\n"};
    std::mt19937 random(5);
    FaceFiles files;
    for (int round = 0; round < 200; ++round) {
        std::string bytes = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
        const int lines = static_cast<int>(random() % 30);
        for (int i = 0; i < lines; ++i) {
            bytes += readings[random() % readings.size()];
            bytes += random() % 8 == 0 ? "" : "\t";
            bytes += faces[random() % faces.size()];
            bytes += random() % 2 ? "\tcomment" : "";
            bytes += ends[random() % ends.size()];
        }
        const std::string path = files.write("kao.txt", bytes);
        const KaoFinder finder(path, "Mozc", files.missing(), "ja_JP");
        for (const std::string& reading : readings) {
            std::string filed;
            if (reading.empty() || !Utf8ToCp932Mapped(reading, filed))
                continue;
            std::vector<std::string> expected;
            FindKaoList(path, "Mozc", filed, [&](const std::string& kao) { expected.push_back(kao); });
            std::vector<std::string> found;
            for (const FoundKao& each : finder.Find(reading, 100000)) {
                if (each.yomi == filed)
                    found.push_back(each.kao);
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
    {
        UErrorCode error = U_ZERO_ERROR;
        m_collator.reset(ucol_open("ja_JP", &error));
        ucol_setAttribute(m_collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &error);
        ucol_setStrength(m_collator.get(), UCOL_SECONDARY);
        TextFileReader reader(path);
        std::string yomi;
        std::string kao;
        while (!reader.eof()) {
            bool written = false;
            if (ParseKaoLineView("IME", reader.readLine(), yomi, kao, &written) == OtherLine && written)
                m_entries.push_back({yomi, kao});
        }
    }

    std::vector<Hit> find(const std::string& query) const
    {
        const std::string folded = FoldForSearch(query);
        if (folded.empty())
            return {};
        std::vector<std::pair<int, const Entry*>> found;
        for (const Entry& entry : m_entries) {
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
    struct Entry {
        std::string yomi;
        std::string kao;
    };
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

    std::vector<Entry> m_entries;
    std::unique_ptr<UCollator, Closer> m_collator;
};

TEST(KaoFinder, AgreesWithPlainSearchOnRandomFiles)
{
    const std::vector<std::string> kana{
        "か", "カ", "ｶ", "が", "ｶﾞ", "ね", "ネ", "ﾈ", "こ", "ー", "ｰ", "ゞ", "ヾ"};
    const std::vector<std::string> latin{"a", "A", "Ａ", "ａ", "b", "B"};
    const std::vector<std::string> face{"^", "_", "(", ")", "タ", "ω", "Ω", "∵", "ね", "ネ", "ｶ", "a", "A"};
    std::mt19937 random(4321);
    const auto pick = [&](const std::vector<std::string>& from, int most) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
        for (int i = 0; i < length; ++i)
            text += from[random() % from.size()];
        return text;
    };
    FaceFiles files;
    for (int round = 0; round < 40; ++round) {
        std::string bytes;
        const int lines = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < lines; ++i) {
            std::string yomi = pick(random() % 4 ? kana : latin, 4);
            bytes += imeLine(yomi, pick(face, 5));
        }
        const std::string path = files.write("kao.txt", bytes);
        const PlainSearch plain(path);
        const KaoFinder finder(path, "IME", files.missing(), "ja_JP");
        for (int query = 0; query < 30; ++query) {
            const std::string text = pick(query % 3 == 0 ? face : query % 3 == 1 ? kana : latin, 2);
            ASSERT_EQ(hits(finder, text), plain.find(text)) << "round " << round << " query " << text;
        }
    }
}

} // namespace

namespace {

// Raw lines of code page 932: kanji whose second byte is a half-width
// kana (文 is 95 B6, and B6 is ｶ), runs of lead bytes of odd and even
// length, marks that join the kana before them, bytes that are no code,
// comment lines, lone LFs and CR-only line ends.
std::string randomRawLine(std::mt19937& random)
{
    static const std::vector<std::string> pieces{sjis("か"), sjis("カ"), sjis("ｶ"),  sjis("ﾞ"),  sjis("が"),
                                                 sjis("文"), sjis("顔"), sjis("㌍"), sjis("ぁ"), sjis("ゃ"),
                                                 sjis("ω"),  sjis("ｩ"),  sjis("ヵ"), "a",        "A",
                                                 "\x85\x82", "\x82",     "\xA9",     "(",        "^"};
    const auto some = [&](int most) {
        std::string text;
        const int count = static_cast<int>(random() % static_cast<unsigned>(most + 1));
        for (int i = 0; i < count; ++i)
            text += pieces[random() % pieces.size()];
        return text;
    };
    std::string line = random() % 15 == 0 ? ";" : "";
    line += some(4);
    if (random() % 10 != 0)
        line += "\t" + some(5);
    if (random() % 3 != 0)
        line += "\t" + some(3);
    if (random() % 20 == 0)
        line += "\n" + some(2); // a lone LF stays in its line
    line += random() % 6 == 0 ? "\r" : "\r\n";
    return line;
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

// Each way of looking at the bytes the CPU has.
class KaoFinderLook : public testing::TestWithParam<ImeFileText::Look>
{
protected:
    void SetUp() override { ImeFileText::UseLook(GetParam()); }
    void TearDown() override { ImeFileText::UseLook(ImeFileText::AvailableLooks().back()); }
};

INSTANTIATE_TEST_SUITE_P(Looks, KaoFinderLook, testing::ValuesIn(ImeFileText::AvailableLooks()),
                         [](const testing::TestParamInfo<ImeFileText::Look>& test) {
                             switch (test.param) {
                             case ImeFileText::Look::Portable:
                                 return std::string("Portable");
                             case ImeFileText::Look::Avx2:
                                 return std::string("Avx2");
                             case ImeFileText::Look::Vbmi:
                                 return std::string("Vbmi");
                             }
                             return std::string("Unknown");
                         });

// Which bytes are the second byte of a code is told from the bytes alone;
// the search must find what decoding every line finds, no more, no less.
TEST_P(KaoFinderLook, AgreesWithPlainSearchOnRawBytes)
{
    std::mt19937 random(77);
    FaceFiles files;
    for (int round = 0; round < 60; ++round) {
        std::string bytes;
        const int lines = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < lines; ++i)
            bytes += randomRawLine(random);
        if (round % 10 == 9)
            bytes.insert(random() % bytes.size(), 1, '\x1A'); // the file ends there
        const std::string path = files.write("kao.txt", bytes);
        const PlainSearch plain(path);
        const KaoFinder finder(path, "IME", files.missing(), "ja_JP");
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

// A file of many blocks, read on several threads: lines that cross from
// one block into the next, a line longer than a block, and a Ctrl-Z late
// in the file with matching lines after it.
TEST_P(KaoFinderLook, AgreesWithPlainSearchAcrossBlocks)
{
    std::mt19937 random(78);
    const std::string filler = imeLine("ねこ", "(=^・ω・^=)");
    std::string bytes;
    while (bytes.size() < 1300 * 1024) {
        if (random() % 40 == 0)
            bytes += randomRawLine(random);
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
    const KaoFinder finder(path, "IME", files.missing(), "ja_JP");
    for (const std::string query : {"か", "ｶ", "が", "㌍", "文", "ゐ"}) {
        const std::vector<Hit> expected = plain.find(query);
        ASSERT_EQ(hits(finder, query, 100000), expected) << query;
        ASSERT_EQ(
            hits(finder, query, 5),
            std::vector<Hit>(expected.begin(), expected.begin() + std::min<std::size_t>(5, expected.size())))
            << query;
    }
}

// A line may start at any byte of the 64 looked at together, the last
// among them too, with its code's second byte in the next 64; the first 64
// of a file are looked at otherwise than the rest. A line missed there
// would leave the first face to the reading after it.
TEST_P(KaoFinderLook, FindsLinesStartingAtEachByteOfAWord)
{
    FaceFiles files;
    for (const std::size_t offset : {60, 61, 62, 63, 64, 65, 124, 125, 126, 127, 128, 129}) {
        // A comment line pads the first line out to offset bytes.
        std::string bytes = ";" + std::string(offset - 3, '-') + "\r\n";
        bytes += imeLine("かめ", "(k)") + imeLine("かも", "(m)");
        const std::string path = files.write("kao.txt", bytes);
        const KaoFinder finder(path, "IME", files.missing(), "ja_JP");
        EXPECT_EQ(hits(finder, "か", 1), (std::vector<Hit>{{"かめ", "(k)"}})) << offset;
    }
}

// Many readings to sort: their keys are made on several threads, each with
// a collator of its own, and must sort as one collator sorts them.
TEST(KaoFinder, SortsManyReadingsAsOneCollatorDoes)
{
    const std::vector<std::string> kana{"か", "カ", "ｶ", "が", "き", "キ", "ぎ", "ー", "ゃ", "ャ", "a", "A"};
    std::mt19937 random(9);
    std::string bytes;
    std::set<std::string> readings;
    while (readings.size() < 3000) {
        std::string reading = "か";
        const int length = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < length; ++i)
            reading += kana[random() % kana.size()];
        if (readings.insert(reading).second)
            bytes += imeLine(reading, "(^_^)");
    }
    FaceFiles files;
    const std::string path = files.write("kao.txt", bytes);
    const PlainSearch plain(path);
    const KaoFinder finder(path, "IME", files.missing(), "ja_JP");
    ASSERT_EQ(hits(finder, "か", 100000), plain.find("か"));
}
