/*
 * Checks how filed faces become a Mozc dictionary, whose lines hold reading, face, the fixed word
 * 顔文字 and category, parted by tabs. Two tables cover the steps that need no files: converting a
 * reading to hiragana, then building one row or naming why it is refused. The remaining tests
 * write small category and face files to a temporary folder, run the export there and compare both
 * the output bytes and the counters, since a row that is left out must show up in one of those
 * counts.
 */
#include "core/export/MozcExport.h"

#include "core/io/FileError.h"
#include "core/kaofile/Face.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace {

// googletest finds PrintTo by argument lookup and shows the name instead of a dump of the struct.
// The name is also the suffix of the test's name, where googletest wants plain ASCII, so the
// Japanese text cannot serve for it.
struct ReadingCase {
    const char* name;
    friend void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::optional<std::string> reading; // none: refused
};

class MozcReadingTest : public testing::TestWithParam<ReadingCase>
{};

TEST_P(MozcReadingTest, ConvertsOrRefuses)
{
    // Filled beforehand so that a refusal can be seen to leave the output alone: "ね こ" must not
    // leave the ね before its space behind.
    std::string reading = "kept";
    EXPECT_EQ(MozcReading(GetParam().text, reading), GetParam().reading.has_value());
    EXPECT_EQ(reading, GetParam().reading.value_or("kept"));
}

// Half-width marks join the kana before them, so the two characters ｶﾞ become the one が, while a
// mark with no kana to join becomes its full-width form. ァ and ヶ bound the katakana tested as
// having a hiragana partner; ヷ lies past them and is refused. One character that cannot be taken
// refuses the whole reading.
INSTANTIATE_TEST_SUITE_P(
    Readings, MozcReadingTest,
    testing::Values(ReadingCase{"Hiragana", "ねこ", "ねこ"}, ReadingCase{"Katakana", "ネコ", "ねこ"},
                    ReadingCase{"KatakanaEnds", "ァヴヵヶ", "ぁゔゕゖ"},
                    ReadingCase{"HalfwidthKatakanaJoinsItsMarks", "ｶﾞｯﾂﾎﾟｰｽﾞ", "がっつぽーず"},
                    ReadingCase{"LoneHalfwidthMarks", "ﾞﾟ", "゛゜"},
                    ReadingCase{"HalfwidthPunctuation", "｡｢｣､･", "。「」、・"},
                    ReadingCase{"FullwidthAscii", "ＡＢｃ！＃＝１", "ABc!#=1"},
                    ReadingCase{"FullwidthTildeIsTheWaveDash", "わ～い", "わ〜い"},
                    ReadingCase{"WaveDashStays", "わ〜い", "わ〜い"}, ReadingCase{"AsciiEnds", "!~", "!~"},
                    ReadingCase{"MarksMozcTakes", "゛゜・ー、。「」『』", "゛゜・ー、。「」『』"},
                    ReadingCase{"Empty", "", std::nullopt}, ReadingCase{"Space", "ね こ", std::nullopt},
                    ReadingCase{"IdeographicSpace", "ね　こ", std::nullopt},
                    ReadingCase{"FullwidthSpaceIsNoAscii", "\uFF00", std::nullopt},
                    ReadingCase{"Tab", "ね\tこ", std::nullopt}, ReadingCase{"Kanji", "猫", std::nullopt},
                    ReadingCase{"IterationMark", "ゝ", std::nullopt},
                    ReadingCase{"KatakanaWithoutHiragana", "ヷ", std::nullopt},
                    ReadingCase{"OtherSymbol", "♪", std::nullopt},
                    ReadingCase{"Undecoded", "ね\uFFFD", std::nullopt}),
    [](const testing::TestParamInfo<ReadingCase>& test) { return std::string(test.param.name); });

struct RowCase {
    const char* name;
    friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
    std::string yomi;
    std::string kao;
    std::string bunrui;
    MozcRowProblem problem;
    std::string line; // when taken
};

class MozcRowTest : public testing::TestWithParam<RowCase>
{};

TEST_P(MozcRowTest, WritesOrNamesTheProblem)
{
    // A refusal must leave the output as it was, whichever check the row failed; the expected line
    // counts only when there is no problem.
    std::string line = "kept";
    EXPECT_EQ(MozcRow(GetParam().yomi, GetParam().kao, GetParam().bunrui, line), GetParam().problem);
    EXPECT_EQ(line, GetParam().problem == MozcRowProblem::None ? GetParam().line : "kept");
}

// 100 hiragana are 300 bytes of UTF-8.
const std::string k300 = [] {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "あ";
    return text;
}();

// The limit of 300 bytes holds for each field by itself, and the reading is measured after its
// conversion. 99 hiragana are 297 bytes and ｶﾞ adds 6, which makes 303, but it becomes が with 3
// bytes and the reading fits at exactly 300. The last cases fix the order of the checks: an empty
// face or a control character comes before a refused reading, and length comes last.
INSTANTIATE_TEST_SUITE_P(
    Rows, MozcRowTest,
    testing::Values(
        RowCase{"Taken", "ネコ", "(=^・^=)", "動物", MozcRowProblem::None, "ねこ\t(=^・^=)\t顔文字\t動物"},
        RowCase{"EmptyCategory", "ねこ", "f", "", MozcRowProblem::None, "ねこ\tf\t顔文字\t"},
        RowCase{"FieldsOf300Bytes",
                k300,
                k300,
                k300,
                MozcRowProblem::None,
                k300 + "\t" + k300 + "\t顔文字\t" + k300},
        RowCase{"ReadingOver300Bytes", k300 + "a", "f", "c", MozcRowProblem::TooLong, ""},
        RowCase{"ReadingOver300BytesOnlyOnceConverted",
                k300.substr(3) + "ｶﾞ",
                "f",
                "c",
                MozcRowProblem::None,
                k300.substr(3) + "が\tf\t顔文字\tc"},
        RowCase{"FaceOver300Bytes", "ね", k300 + "a", "c", MozcRowProblem::TooLong, ""},
        RowCase{"CategoryOver300Bytes", "ね", "f", k300 + "a", MozcRowProblem::TooLong, ""},
        RowCase{"ReadingRefused", "猫", "f", "c", MozcRowProblem::BadReading, ""},
        RowCase{"EmptyReading", "", "f", "c", MozcRowProblem::BadReading, ""},
        RowCase{"EmptyFace", "ね", "", "c", MozcRowProblem::EmptyFace, ""},
        RowCase{"TabInFace", "ね", "a\tb", "c", MozcRowProblem::NotText, ""},
        RowCase{"CrInFace", "ね", "a\rb", "c", MozcRowProblem::NotText, ""},
        RowCase{"LfInFace", "ね", "a\nb", "c", MozcRowProblem::NotText, ""},
        RowCase{"TabInCategory", "ね", "f", "c\td", MozcRowProblem::NotText, ""},
        // Each row counts once, under the first reason.
        RowCase{"EmptyFaceBeforeRefusedReading", "猫", "", "c", MozcRowProblem::EmptyFace, ""},
        RowCase{"NotTextBeforeRefusedReading", "猫", "a\tb", "c", MozcRowProblem::NotText, ""},
        RowCase{"RefusedReadingBeforeTooLong", "猫", k300 + "a", "c", MozcRowProblem::BadReading, ""}),
    [](const testing::TestParamInfo<RowCase>& test) { return std::string(test.param.name); });

// Mozc's import takes the file for UTF-8 only by this mark when the faces
// hold few Japanese letters.
const std::string kBom = "\xEF\xBB\xBF";

// Needs k.bnr and k.txt to be in dir already, and replaces the out.txt of an earlier run there.
MozcExportResult exportIn(const TempDir& dir, const std::string& fepKind = "IME")
{
    return ExportMozcDictionary(
        dir.file("k.bnr"), dir.file("k.txt"), FaceFormatOf(fepKind), dir.file("out.txt"));
}

TEST(MozcExport, WritesEveryFiledFaceInOrder)
{
    TempDir dir;
    // The category file decides the order first and the face file second, so わらい and にこ precede ネコ
    // although their faces come later in k.txt. Filing goes by the spelling: only ネコ is filed, so
    // the face of ねこ stays out, even though ネコ itself is written as ねこ.
    writeBytes(dir.file("k.bnr"), bunruiText({{"笑い", {"わらい", "にこ"}}, {"動物", {"ネコ"}}}));
    writeBytes(dir.file("k.txt"),
               imeText({{"ねこ", "unfiled"},
                        {"ネコ", "(=^・^=)"},
                        {"にこ", "(^^)"},
                        {"わらい", "(＾ω＾)"},
                        {"ネコ", "=^_^="},
                        {"わらい", "ｗ"}}));
    const MozcExportResult result = exportIn(dir);
    EXPECT_EQ(readBytes(dir.file("out.txt")),
              kBom
                  + "わらい\t(＾ω＾)\t顔文字\t笑い\n"
                    "わらい\tｗ\t顔文字\t笑い\n"
                    "にこ\t(^^)\t顔文字\t笑い\n"
                    "ねこ\t(=^・^=)\t顔文字\t動物\n"
                    "ねこ\t=^_^=\t顔文字\t動物\n");
    EXPECT_EQ(result.written, 5u);
}

// A favourite leads its reading's rows; one under another reading, or the
// favourites of readings the file lacks, change nothing.
TEST(MozcExport, FavoritesFirstWithinTheirReading)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"笑い", {"わらい", "にこ"}}}));
    writeBytes(dir.file("k.txt"),
               imeText({{"わらい", "(＾ω＾)"}, {"にこ", "(^^)"}, {"わらい", "ｗ"}, {"にこ", "(^_^)"}}));
    // The file has (^_^) under にこ, not わらい, and has no reading ねこ, so neither favourite matches an
    // entry.
    const std::vector<Face> elsewhere{{"(^_^)", "わらい", sjis("わらい")}, {"(^^)", "ねこ", sjis("ねこ")}};
    // This run without favourites gives the baseline, which must be read before the next run
    // overwrites the same file.
    exportIn(dir);
    const std::string plain = readBytes(dir.file("out.txt"));
    ExportMozcDictionary(
        dir.file("k.bnr"), dir.file("k.txt"), FaceFormat::Ime, dir.file("out.txt"), elsewhere);
    EXPECT_EQ(readBytes(dir.file("out.txt")), plain);

    // Now one favourite matches both face and reading, so (^_^) moves ahead of (^^) within にこ
    // while the わらい rows stay put. Favourites reorder rows and add none.
    std::vector<Face> favorites = elsewhere;
    favorites.push_back({"(^_^)", "にこ", sjis("にこ")});
    const MozcExportResult result = ExportMozcDictionary(
        dir.file("k.bnr"), dir.file("k.txt"), FaceFormat::Ime, dir.file("out.txt"), favorites);
    EXPECT_EQ(readBytes(dir.file("out.txt")),
              kBom
                  + "わらい\t(＾ω＾)\t顔文字\t笑い\n"
                    "わらい\tｗ\t顔文字\t笑い\n"
                    "にこ\t(^_^)\t顔文字\t笑い\n"
                    "にこ\t(^^)\t顔文字\t笑い\n");
    EXPECT_EQ(result.written, 4u);
}

TEST(MozcExport, CountsEachLeftOutRowOnce)
{
    // ねこ has five faces, so the categories give 9 rows under A, 5 under B and 5 under C, 19 in
    // all. The counters add up to the same: 2 written, 4 repeated, 1 bad reading, 1 too long, 3
    // empty and 8 not text.
    TempDir dir;
    writeBytes(dir.file("k.bnr"),
               bunruiText({{"A", {"ねこ", "猫", "ネコ", "ながい"}}, {"B", {"ねこ"}}, {"C\tD", {"ねこ"}}}));
    // The limit counts UTF-8, not the bytes of the face file: k300 takes 200 bytes in Shift_JIS
    // and still sits right at 300, while one x more is too long.
    std::string kao
        = imeText({{"ねこ", "f1"}, {"猫", "f2"}, {"ネコ", "f1"}, {"ねこ", "f1"}, {"ながい", k300 + "x"}})
          + sjis("ねこ") + "\t\tn\r\n"                      // empty face
          + sjis("ねこ") + "\ta\x85\x40\tn\r\n"             // bytes that do not decode
          + sjis("ねこ") + "\ta\nb\tn\r\n"                  // a lone LF stays in the face
          + sjis("ながい") + "\t" + sjis(k300) + "\tn\r\n"; // exactly 300 bytes
    writeBytes(dir.file("k.txt"), kao);
    const MozcExportResult result = exportIn(dir);
    EXPECT_EQ(readBytes(dir.file("out.txt")),
              kBom + "ねこ\tf1\t顔文字\tA\nながい\t" + k300 + "\t顔文字\tA\n");
    // Repeats are found by converted reading and face, without the category. Under C the same f1
    // counts as not text, so a row is checked before it is compared.
    EXPECT_EQ(result.written, 2u);
    // ねこ f1 again in A (twice, once as ネコ) and in B; C's name holds a TAB.
    EXPECT_EQ(result.repeated, 4u);
    EXPECT_EQ(result.badReading, 1u);
    EXPECT_EQ(result.tooLong, 1u);
    // One under each category.
    EXPECT_EQ(result.emptyFace, 3u);
    // Two faces under A and under B; every other face under C.
    EXPECT_EQ(result.notText, 2u + 2u + 4u);
}

// Faces whose end lies past the first 256 bytes are read whole: one of 280
// bytes is written, one of 366 is too long for Mozc, and neither is empty.
TEST(MozcExport, FacesLongerThan256Bytes)
{
    const std::string face280 = "(" + std::string(278, '~') + ")";
    const std::string face366 = "(" + std::string(364, '~') + ")";
    const std::pair<std::string, std::string> files[] = {
        {"IME", imeText({{"ながすぎ", face280}, {"ながすぎ", face366}})},
        {"WXG", sjis("ながすぎ") + "\t" + face280 + ":n\r\n" + sjis("ながすぎ") + "\t" + face366 + ":n\r\n"},
    };
    for (const auto& [fepKind, kao] : files) {
        TempDir dir;
        writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ながすぎ"}}}));
        writeBytes(dir.file("k.txt"), kao);
        const MozcExportResult result = exportIn(dir, fepKind);
        EXPECT_EQ(readBytes(dir.file("out.txt")), kBom + "ながすぎ\t" + face280 + "\t顔文字\tA\n") << fepKind;
        EXPECT_EQ(result.written, 1u) << fepKind;
        // A face cut at 256 bytes would pass the limit of 300 and be written, so this count shows
        // that the full length was seen.
        EXPECT_EQ(result.tooLong, 1u) << fepKind;
        EXPECT_EQ(result.emptyFace, 0u) << fepKind;
    }
}

// A reading Shift_JIS cannot hold is in no category, yet its faces are
// the user's too: they come last, under no category. Readings that could
// be filed but are not stay out.
TEST(MozcExport, FacesOfReadingsNoCategoryCanHoldComeLastWithoutOne)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"どうぶつ", {"ねこ"}}}));
    // ゔぁんぱいあ is written with an empty last field that keeps its tab. いぬ could be filed and is not,
    // so it is left out without being counted. ʕ•ᴥ•ʔ cannot be filed either, but it is no reading
    // for Mozc and counts as a bad one.
    writeBytes(dir.file("k.txt"),
               "ゔぁんぱいあ\t(◣◢)\n"
               "ねこ\t(=^・^=)\n"
               "いぬ\tU･ω･U\n"
               "ゔぁんぱいあ\t\n" // a row without a face is no entry
               "ʕ•ᴥ•ʔ\tbear\n"
               "ゔぁんぱいあ\t(◣◢)\n");
    const MozcExportResult result = exportIn(dir, "Mozc");
    EXPECT_EQ(readBytes(dir.file("out.txt")),
              kBom
                  + "ねこ\t(=^・^=)\t顔文字\tどうぶつ\n"
                    "ゔぁんぱいあ\t(◣◢)\t顔文字\t\n");
    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(result.repeated, 1u);
    EXPECT_EQ(result.badReading, 1u);
}

TEST(MozcExport, WxgFacesAndNoFiledFaces)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"か"}}, {"Empty", {}}}));
    // A colon ends a WXG face, so a face that holds one stands in quotes, which come off. Two
    // backslashes in the file are one in the face.
    writeBytes(dir.file("k.txt"), sjis("か") + "\t\"a:b\":n\r\n" + sjis("か") + "\t\\\\(^o^)/:n\r\n");
    EXPECT_EQ(exportIn(dir, "WXG").written, 2u);
    EXPECT_EQ(readBytes(dir.file("out.txt")), kBom + "か\ta:b\t顔文字\tA\nか\t\\(^o^)/\t顔文字\tA\n");

    // The faces are still in k.txt but no longer filed, so the output shrinks to the mark alone
    // instead of keeping the earlier rows.
    writeBytes(dir.file("k.bnr"), bunruiText({{"Empty", {}}}));
    EXPECT_EQ(exportIn(dir, "WXG").written, 0u);
    EXPECT_EQ(readBytes(dir.file("out.txt")), kBom);
}

} // namespace
