/*
 * Checks how a filed reading is folded into the kana Anthy looks up, and what dictionary text
 * comes of a list of faces. A table of readings drives AnthyReading, where an empty optional
 * stands for a refusal. Two plain tests then compare the whole text of MakeAnthyDictionary and its
 * counts.
 */
#include "core/feed/anthy/AnthyDictionary.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

struct ReadingCase {
    std::string filed;
    std::optional<std::string> anthy;
};

class AnthyReadingTest : public testing::TestWithParam<ReadingCase>
{};

TEST_P(AnthyReadingTest, FoldsWhatAnthyTypesAndRefusesTheRest)
{
    const ReadingCase& c = GetParam();
    // The start value shows up as a mismatch if a reading is accepted but not written. After a
    // refusal the content of the out parameter is not checked.
    std::string reading = "stale";
    const bool taken = AnthyReading(c.filed, reading);
    ASSERT_EQ(taken, c.anthy.has_value()) << c.filed;
    if (taken) {
        EXPECT_EQ(reading, *c.anthy);
    }
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Length counts after folding: sixteen ヴ become う゛ sixteen times, 32 characters, and are refused
// although 16 were filed.
INSTANTIATE_TEST_SUITE_P(Readings, AnthyReadingTest,
                         testing::Values(ReadingCase{"かお", "かお"}, ReadingCase{"カオ", "かお"},
                                         ReadingCase{"ｶﾞｵ", "がお"},
                                         // Anthy types ヴ and looks it up as う゛.
                                         ReadingCase{"ヴァ", "う゛ぁ"}, ReadingCase{"ｳﾞｨ", "う゛ぃ"},
                                         ReadingCase{"にこー", "にこー"}, ReadingCase{"～", "〜"},
                                         ReadingCase{"「」、。・", "「」、。・"},
                                         ReadingCase{"", std::nullopt}, ReadingCase{"smile", std::nullopt},
                                         ReadingCase{"ｓｍｉｌｅ", std::nullopt},
                                         ReadingCase{"顔", std::nullopt}, ReadingCase{"か お", std::nullopt},
                                         // Anthy looks up readings of fewer than 32 characters.
                                         ReadingCase{repeated("あ", 31), repeated("あ", 31)},
                                         ReadingCase{repeated("あ", 32), std::nullopt},
                                         ReadingCase{repeated("ヴ", 16), std::nullopt}));

TEST(AnthyDictionaryTest, LinesSortedByBytesEachOnce)
{
    // Eight faces give five lines: one pair is repeated and two cannot be sent, 8 - 1 - 2 = 5.
    // ﾆｺﾘﾊﾞ folds to the same reading as ニコリバ but keeps its line, since its face differs.
    const std::vector<FeedFace> faces = {
        {"ニコリバ", "(*^^*)", "笑"},
        {"かお", "( ^ω^ )", ""},
        {"ﾆｺﾘﾊﾞ", "＼(^o^)／", "笑"},
        {"かお", "q\"\\e o/;", ""},
        {"ニコリバ", "(*^^*)", "笑"},
        {"smile", "(^_^)", ""},
        {"かお", "two\nlines", ""},
        {"ヴぃ", "v(^_^)v", ""},
    };
    const AnthyDictionary dictionary = MakeAnthyDictionary(faces);
    EXPECT_EQ(dictionary.text,
              "う゛ぃ #T35 v(^_^)v\n"
              "かお #T35 ( ^ω^ )\n"
              "かお #T35 q\"\\e o/;\n"
              "にこりば #T35 (*^^*)\n"
              "にこりば #T35 ＼(^o^)／\n");
    // The repeated pair is in neither count.
    EXPECT_EQ(dictionary.sent, 5u);
    EXPECT_EQ(dictionary.leftOut, 2u); // smile, and the face with a line feed
}

TEST(AnthyDictionaryTest, NoFacesIsAnEmptyFile)
{
    const AnthyDictionary dictionary = MakeAnthyDictionary({});
    EXPECT_EQ(dictionary.text, "");
    EXPECT_EQ(dictionary.sent, 0u);
}

} // namespace
