/*
 * Runs single lines of a face list through the line parser and checks the result code, the reading
 * and the face it gives. Two tables, one mainly of IME and WXG lines and one of Mozc lines, feed
 * the same fixture, and each row goes through two parameterized tests: one for the copying parse
 * by format name, one for the view parse by format value. Both outputs start from a marker, so a
 * row can also demand that the parser leaves them alone. A last test pins the names and order of
 * the format list.
 */
#include "core/kaofile/CommonUtil.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Every row is run by both TEST_P bodies, so its expectations must hold for both parses. gtest
// builds the test name from the row's name, so names must be unique within a table and hold only
// letters, digits or underscores. LowerCaseName can stand in both tables because their prefixes
// differ.
struct ParseCase {
    const char* name;
    // gtest finds this by argument-dependent lookup; without it a failure would print the row as
    // raw bytes.
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
    // Case counts: "ime" and "mozc" are unknown names. An unknown format leaves both outputs
    // alone, and even a line starting with ';' then gives 2, not 1.
    std::string fepKind;
    // For WXG the face field is cut first and unquoted after. In the WxgQuotedColon row the last
    // ':' ends the field, which leaves "(・∀・):" with its quotes; dropping the first and last byte
    // then gives (・∀・): with its own colon kept.
    std::string line;
    // 0 for an empty line, 1 for a comment or header line, 2 for the rest. A Mozc line without a
    // TAB also gives 2 though nothing is written, so 2 alone does not mean there is a face.
    int result;
    std::string yomi; // expected; "<keep>" means the caller's value stays
    // An empty face and an unwritten one differ. An IME line without a second TAB writes "", while
    // a WXG field with no ':' or with nothing before it leaves the caller's value, though the
    // reading is written all the same. Mozc writes both or neither.
    std::string kao;
};

// Both outputs start as this text, which no test line contains, so finding it afterwards means the
// parser did not write there.
const std::string kKeep = "<keep>";

// Shift_JIS bytes whose second byte is a backslash.
const std::string kSo = "\x83\x5C";   // ソ
// WXG faces are unescaped byte by byte, so the second byte of such a character is taken for an
// escape: 83 5C comes out as 83, and 83 5C 5C as 83 5C. Readings, and IME faces, keep their bytes.
const std::string kHyou = "\x95\x5C"; // 表

class ParseKaoLineTest : public testing::TestWithParam<ParseCase>
{};

TEST_P(ParseKaoLineTest, SplitsLine)
{
    const ParseCase& c = GetParam();
    std::string yomi = kKeep;
    std::string kao = kKeep;
    const std::string line = c.line;
    const std::string fepKind = c.fepKind;
    EXPECT_EQ(ParseKaoLine(fepKind, line, yomi, kao), c.result);
    EXPECT_EQ(yomi, c.yomi);
    EXPECT_EQ(kao, c.kao);
    // The parse must not change its input while it cuts and unescapes.
    EXPECT_EQ(line, c.line);
}

// 300 bytes push the delimiter after them out of the 256-byte window. The edge itself is tested
// with 255 and 256 bytes: after 255 the ':' is the 256th byte and ends the face there, after 256
// it is the 257th, so the last ':' of the line counts and the face becomes the 256 bytes plus
// ":a".
const std::string kLong(300, 'x');
// 122 three-byte characters: a face of 366 bytes.
const std::string kFace366 = [] {
    std::string face;
    // In UTF-8 this character is E3 83 BB, with no TAB, colon, quote or backslash among its bytes,
    // so the same face must come out unchanged in both formats.
    for (int i = 0; i < 122; ++i)
        face += "・";
    return face;
}();
// The window ends inside this face: 85 characters fill 255 bytes, so byte 256 is the first of the
// 86th, and stopping there would split a character. This line and the next must stay below
// kFace366, since constants of one file are initialized in the order they are written.
const std::string kImeLine366 = "ながすぎ\t" + kFace366 + "\t顔文字";
const std::string kWxgLine366 = "ながすぎ\t" + kFace366 + ":顔文字";

// A face that does not end within the 256 bytes after the first TAB is read
// whole: for WXG, the last ':' of the line ends it when those bytes hold
// none. A face that ends within them reads as it always has.

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseKaoLineTest,
    testing::Values(ParseCase{"EmptyIme", "IME", "", 0, kKeep, kKeep},
                    ParseCase{"EmptyUnknown", "", "", 0, kKeep, kKeep},
                    ParseCase{"ImeComment", "IME", ";コメント", 1, kKeep, kKeep},
                    ParseCase{"ImeEntry", "IME", "かお\t(・∀・)\t顔文字", 2, "かお", "(・∀・)"},
                    ParseCase{"ImeNoSecondTab", "IME", "かお\t(・∀・)", 2, "かお", ""},
                    ParseCase{"ImeNoTab", "IME", "(・∀・)", 2, "", ""},
                    ParseCase{"ImeLeadingTab", "IME", "\t(・∀・)\tx", 2, "", "(・∀・)"},
                    ParseCase{"ImeQuotesKept", "IME", "a\t\"x\\y\"\tz", 2, "a", "\"x\\y\""},
                    ParseCase{"ImeSecondTabPastWindow", "IME", "a\t" + kLong + "\tz", 2, "a", kLong},
                    ParseCase{"ImeLongFace", "IME", kImeLine366, 2, "ながすぎ", kFace366},
                    ParseCase{"ImeLongFaceNoSecondTab", "IME", "a\t" + kFace366, 2, "a", ""},
                    ParseCase{"ImeShortFaceLongRest", "IME", "a\tf\t" + kLong + "\tz", 2, "a", "f"},
                    ParseCase{"ImeLongLineNoTab", "IME", kLong + ":n", 2, "", ""},
                    ParseCase{"ImeSecondTabAtWindowEnd",
                              "IME",
                              "a\t" + std::string(255, 'x') + "\tz",
                              2,
                              "a",
                              std::string(255, 'x')},
                    ParseCase{"WxgEntry", "WXG", "かお\t(´ー｀):顔文字", 2, "かお", "(´ー｀)"},
                    ParseCase{"WxgQuotedColon", "WXG", "かお\t\"(・∀・):\":名詞", 2, "かお", "(・∀・):"},
                    ParseCase{"WxgNoColon", "WXG", "かお\t(・∀・)", 2, "かお", kKeep},
                    ParseCase{"WxgColonFirst", "WXG", "かお\t:名詞", 2, "かお", kKeep},
                    ParseCase{"WxgNoTab", "WXG", "あ:い", 2, "", "あ"},
                    ParseCase{"WxgComment", "WXG", ";x", 1, kKeep, kKeep},
                    ParseCase{"UnknownComment", "", ";x", 2, kKeep, kKeep},
                    ParseCase{"LowerCaseName", "ime", "a\tb\tc", 2, kKeep, kKeep},
                    ParseCase{"WxgOneBackslash", "WXG", "r\ta\\b:n", 2, "r", "ab"},
                    ParseCase{"WxgTwoBackslashes", "WXG", "r\ta\\\\b:n", 2, "r", "a\\b"},
                    ParseCase{"WxgThreeBackslashes", "WXG", "r\t\\\\\\:n", 2, "r", "\\\\"},
                    ParseCase{"WxgLoneBackslash", "WXG", "r\t\\:n", 2, "r", ""},
                    ParseCase{"WxgQuotedBackslash", "WXG", "r\t\"a\\\"\":n", 2, "r", "a\""},
                    ParseCase{"WxgLoneQuote", "WXG", "r\t\":n", 2, "r", ""},
                    ParseCase{"WxgQuoteDropsLastByteWhatever", "WXG", "r\t\"abc:n", 2, "r", "ab"},
                    ParseCase{"WxgSjisSecondByteLost", "WXG", "r\t" + kSo + ":n", 2, "r", "\x83"},
                    ParseCase{"WxgSjisSecondByteDoubled", "WXG", "r\t" + kSo + "\\:n", 2, "r", kSo},
                    ParseCase{"WxgSjisInReadingUntouched", "WXG", kHyou + "\tx:n", 2, kHyou, "x"},
                    ParseCase{"ImeSjisUntouched", "IME", kSo + "\t" + kHyou + "\tn", 2, kSo, kHyou},
                    ParseCase{"WxgLastColonInWindow", "WXG", "r\ta:" + kLong + ":n", 2, "r", "a"},
                    ParseCase{"WxgNoColonInWindow", "WXG", "r\t" + kLong + ":n", 2, "r", kLong},
                    ParseCase{"WxgLongFace", "WXG", kWxgLine366, 2, "ながすぎ", kFace366},
                    ParseCase{"WxgLastColonPastWindow", "WXG", "r\t" + kLong + ":a:n", 2, "r", kLong + ":a"},
                    // The 256th byte after the TAB is the window's last.
                    ParseCase{"WxgColonAtWindowEnd",
                              "WXG",
                              "r\t" + std::string(255, 'x') + ":a:n",
                              2,
                              "r",
                              std::string(255, 'x')},
                    ParseCase{"WxgColonJustPastWindow",
                              "WXG",
                              "r\t" + std::string(256, 'x') + ":a:n",
                              2,
                              "r",
                              std::string(256, 'x') + ":a"},
                    ParseCase{
                        "WxgLongQuotedFace", "WXG", "r\t\"" + kLong + ":\\\\\":n", 2, "r", kLong + ":\\"},
                    ParseCase{"WxgLongFaceNoColon", "WXG", "r\t" + kLong, 2, "r", kKeep},
                    ParseCase{"WxgShortFaceLongComment", "WXG", "r\tab:" + kLong, 2, "r", "ab"},
                    ParseCase{"WxgLongLineNoTab", "WXG", kLong + ":n", 2, "", kLong},
                    ParseCase{"NulBytesPass",
                              "IME",
                              std::string("a\0b\tc\0d\t", 8),
                              2,
                              std::string("a\0b", 3),
                              std::string("c\0d", 3)}),
    [](const testing::TestParamInfo<ParseCase>& test) { return std::string(test.param.name); });

// Mozc's export is "reading TAB word TAB part of speech TAB comment", UTF-8.
INSTANTIATE_TEST_SUITE_P(
    MozcLines, ParseKaoLineTest,
    testing::Values(
        ParseCase{"Entry", "Mozc", "ねこ\t(=^・^=)\t顔文字\t", 2, "ねこ", "(=^・^=)"},
        ParseCase{"TwoFields", "Mozc", "ねこ\t(=^・^=)", 2, "ねこ", "(=^・^=)"},
        ParseCase{"CommentField", "Mozc", "ねこ\tf\t顔文字\tcomment\tmore", 2, "ねこ", "f"},
        ParseCase{"Empty", "Mozc", "", 0, kKeep, kKeep},
        ParseCase{"HashComment", "Mozc", "#ねこ\tf\t顔文字", 1, kKeep, kKeep},
        ParseCase{"WindowsHeader", "Mozc", "!Microsoft IME Dictionary Tool", 1, kKeep, kKeep},
        ParseCase{"SemicolonIsAReading", "Mozc", ";x\tf", 2, ";x", "f"},
        ParseCase{"NoTab", "Mozc", "ねこ", 2, kKeep, kKeep},
        ParseCase{"ExportStarterRow", "Mozc", "\t\t名詞\t", 2, kKeep, kKeep},
        ParseCase{"EmptyReading", "Mozc", "\tf\tn", 2, kKeep, kKeep},
        ParseCase{"EmptyFace", "Mozc", "ねこ\t\t顔文字", 2, kKeep, kKeep},
        ParseCase{"EmptyFaceAtEnd", "Mozc", "ねこ\t", 2, kKeep, kKeep},
        ParseCase{"NoLengthLimit", "Mozc", "a\t" + kLong + "\tn", 2, "a", kLong},
        ParseCase{"BackslashesAndQuotesKept", "Mozc", "a\t\"\\(^o^)/\\:\"\tn", 2, "a", "\"\\(^o^)/\\:\""},
        ParseCase{"InvalidUtf8Passes", "Mozc", "\xFF\x80\t\xE3\x81\x1A\tn", 2, "\xFF\x80", "\xE3\x81\x1A"},
        ParseCase{"SpacesKept", "Mozc", " a \t b \tn", 2, " a ", " b "},
        ParseCase{"LowerCaseName", "mozc", "a\tb", 2, kKeep, kKeep}),
    [](const testing::TestParamInfo<ParseCase>& test) { return std::string(test.param.name); });

// The copy-free parse gives the same, and tells whether the face was written.
TEST_P(ParseKaoLineTest, ViewAgreesAndTellsWhetherFaceWasWritten)
{
    const ParseCase& c = GetParam();
    std::string yomi = kKeep;
    std::string kao = kKeep;
    // Starts as the opposite of what is expected, so a parse that forgets to set the flag fails in
    // every row. That covers empty lines and comments, where it must be set to false, and an IME
    // line without a second TAB, where it must become true though the face is empty.
    bool kaoWritten = c.kao == kKeep;
    EXPECT_EQ(ParseKaoLineView(FaceFormatOf(c.fepKind), c.line, yomi, kao, &kaoWritten), c.result);
    EXPECT_EQ(yomi, c.yomi);
    EXPECT_EQ(kao, c.kao);
    EXPECT_EQ(kaoWritten, c.kao != kKeep);
}

// Stored settings and list indexes keep their meaning: new names go last.
TEST(GetFepKindList, ReplacesListWithFormatNames)
{
    // Starts with an entry to show that the call replaces the contents instead of adding to them.
    std::vector<std::string> list{"old"};
    GetFepKindList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"IME", "WXG", "Mozc"}));
}

} // namespace
