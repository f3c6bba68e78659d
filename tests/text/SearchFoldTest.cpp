#include "core/text/SearchFold.h"

#include "core/text/Cp932.h"
#include "core/text/Cp932Table.h"
#include "tests/support/CollectionFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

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

} // namespace
