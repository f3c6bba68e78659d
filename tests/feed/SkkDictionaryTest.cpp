/*
 * Checks how faces become an SKK dictionary, from the parts to the whole. Two tables of cases pin
 * down the quoting of one candidate and the folding of one reading. The last tests pass whole
 * lists to MakeSkkDictionary and compare its text exactly, so header, order, quoting and folding
 * must agree at once.
 */
#include "core/feed/skk/SkkDictionary.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

struct CandidateCase {
    std::string face;
    std::string candidate;
};

class SkkCandidateTest : public testing::TestWithParam<CandidateCase>
{};

TEST_P(SkkCandidateTest, QuotesWhatSkkWouldSplitOrEvaluate)
{
    EXPECT_EQ(SkkCandidate(GetParam().face), GetParam().candidate);
}

// A slash, semicolon, double quote or line feed anywhere, or a "(" at the start, turns the face
// into a concat form; "m(_ _)m" has its parenthesis inside and stays plain. A quote or backslash
// gets a backslash, not an octal escape.
INSTANTIATE_TEST_SUITE_P(Faces, SkkCandidateTest,
                         testing::Values(CandidateCase{"orz", "orz"}, CandidateCase{"＼(^o^)／", "＼(^o^)／"},
                                         CandidateCase{"m(_ _)m", "m(_ _)m"},
                                         CandidateCase{"o/", R"x((concat "o\057"))x"},
                                         CandidateCase{"a;b", R"x((concat "a\073b"))x"},
                                         CandidateCase{"q\"", R"x((concat "q\""))x"},
                                         CandidateCase{"\\(^o^)/", R"x((concat "\\(^o^)\057"))x"},
                                         CandidateCase{"a\nb", R"x((concat "a\012b"))x"},
                                         // An octal escape ends after three digits: the digit after it stays.
                                         CandidateCase{"1/2", R"x((concat "1\0572"))x"},
                                         // SKK evaluates a candidate that starts with "(".
                                         CandidateCase{"(^_^)", R"x((concat "(^_^)"))x"},
                                         CandidateCase{"(pwd)", R"x((concat "(pwd)"))x"},
                                         CandidateCase{"(;_;)", R"x((concat "(\073_\073)"))x"}));

struct ReadingCase {
    std::string filed;
    std::optional<std::string> skk;
};

class SkkReadingTest : public testing::TestWithParam<ReadingCase>
{};

TEST_P(SkkReadingTest, FoldsWhatSkkTypesAndRefusesTheRest)
{
    const ReadingCase& c = GetParam();
    // Preset so that a call returning true without setting the reading fails below.
    std::string reading = "stale";
    const bool taken = SkkReading(c.filed, reading);
    ASSERT_EQ(taken, c.skk.has_value()) << c.filed;
    if (taken) {
        EXPECT_EQ(reading, *c.skk);
    }
}

// Half-width ｶ and its mark join into one が, while ヴ comes apart into う and ゛. A semicolon is
// refused only at the start.
INSTANTIATE_TEST_SUITE_P(Readings, SkkReadingTest,
                         testing::Values(ReadingCase{"かお", "かお"}, ReadingCase{"カオ", "かお"},
                                         ReadingCase{"ｶﾞｵ", "がお"}, ReadingCase{"ヴァ", "う゛ぁ"},
                                         ReadingCase{"smile", "smile"}, ReadingCase{"ｓｍｉｌｅ", "smile"},
                                         ReadingCase{"～", "〜"}, ReadingCase{"", std::nullopt},
                                         ReadingCase{";x", std::nullopt}, ReadingCase{"x;", "x;"},
                                         ReadingCase{"顔", std::nullopt},
                                         ReadingCase{"か お", std::nullopt}));

TEST(SkkDictionaryTest, HeaderThenEntriesSortedByBytes)
{
    // Both spellings of ニコリバ fold to one reading, and its repeated (*^^*) is written once. The
    // order is that of UTF-8 bytes: "s" is 73, う E3 81 86, か E3 81 8B. Within an entry, candidates
    // keep the order given.
    const std::vector<FeedFace> faces = {
        {"ニコリバ", "(*^^*)", "笑"},
        {"かお", "o/", ""},
        {"smile", "(^_^)", ""},
        {"ﾆｺﾘﾊﾞ", "orz", "笑"},
        {"かお", "a;b", ""},
        {"ニコリバ", "(*^^*)", ""},
        {"顔", "x", ""},
        {"ヴぃ", "v", ""},
    };
    const SkkDictionary dictionary = MakeSkkDictionary(faces);
    EXPECT_EQ(dictionary.text,
              ";; -*- coding: utf-8 -*-\n"
              ";; okuri-ari entries.\n"
              ";; okuri-nasi entries.\n"
              "smile /(concat \"(^_^)\")/\n"
              "う゛ぃ /v/\n"
              "かお /(concat \"o\\057\")/(concat \"a\\073b\")/\n"
              "にこりば /(concat \"(*^^*)\")/orz/\n");
    // 顔 is left out and the second (*^^*) counts in neither number: 8 - 1 - 1 = 6.
    EXPECT_EQ(dictionary.sent, 6u);
    EXPECT_EQ(dictionary.leftOut, 1u);
}

TEST(SkkDictionaryTest, NoFacesIsTheHeaderAlone)
{
    EXPECT_EQ(MakeSkkDictionary({}).text,
              ";; -*- coding: utf-8 -*-\n;; okuri-ari entries.\n;; okuri-nasi entries.\n");
}

} // namespace
