/*
 * Writes small category and face files into a temporary directory, runs ForEachExportedFace over
 * them and compares the visits, in order, with a hand-written or separately computed list. Two
 * helpers, visits and favoredVisits, turn the two callbacks, one for filed faces and one for
 * unfileable ones, into lists that can be compared whole, so a wrong order fails as surely as a
 * missing face. The favourites are passed only through favoredVisits. KaoText is tested apart from
 * this, on byte strings that either decode or must be refused.
 */
#include "core/export/FiledFaces.h"

#include "core/io/FileError.h"
#include "core/kaofile/Face.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/PlainFaceFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <ostream>
#include <tuple>

namespace {

using Visit = std::tuple<std::string, std::string, std::string>;
using UnfileableVisit = std::pair<std::string, std::string>;

// The visits of faces of filed readings; those of unfileable ones go to
// unfileable, or fail the test when it is none.
std::vector<Visit> visits(const std::string& bunruiFile, const std::string& kaoFile,
                          const std::string& fepKind, std::vector<UnfileableVisit>* unfileable = nullptr)
{
    std::vector<Visit> seen;
    // The callbacks receive string views, and the tuples and pairs hold std::string, so each visit
    // is copied and the lists stay valid after the pass has ended.
    ForEachExportedFace(
        bunruiFile,
        kaoFile,
        FaceFormatOf(fepKind),
        [&](std::string_view bunrui, std::string_view yomi, std::string_view kao) {
            // Checks the order across the two callbacks: once one unfileable face has been seen, a
            // further filed one is a failure. With no list given there is nothing to check, as the
            // other callback then fails the test by itself.
            EXPECT_TRUE(!unfileable || unfileable->empty()) << "a filed face after an unfileable one";
            seen.emplace_back(bunrui, yomi, kao);
        },
        [&](std::string_view yomiText, std::string_view kao) {
            if (unfileable)
                unfileable->emplace_back(yomiText, kao);
            else
                ADD_FAILURE() << "unfileable: " << yomiText << " " << kao;
        });
    return seen;
}

// Three orders are nested here: categories as [Sections] lists them (B before A), then keys as
// they stand in their section, then faces as they stand in the face file. A reading filed twice is
// visited under both categories, so r1 gives f1 and f4 two times. A category without a section
// gives no visit, and neither does the reading "unfiled".
TEST(FiledFaces, CategoryListThenKeyThenFileOrder)
{
    TempDir dir;
    // The sections stand in another order than the list names them.
    writeBytes(dir.file("k.bnr"),
               "[Sections]\r\nB=\r\nA=\r\nEmpty=\r\n\r\n[A]\r\nr2=\r\nr1=\r\n\r\n[B]\r\nr3=\r\nr1=\r\n");
    // The lines of r1 (first and fifth) and r2 (second and last) are interleaved, so a pass that
    // simply followed the face file would give another order than the expected one.
    writeBytes(dir.file("k.txt"),
               "r1\tf1\tn\r\nr2\tf2\tn\r\nunfiled\tu\tn\r\nr3\tf3\tn\r\nr1\tf4\tn\r\nr2\tf5\tn\r\n");
    EXPECT_EQ(visits(dir.file("k.bnr"), dir.file("k.txt"), "IME"),
              (std::vector<Visit>{{"B", "r3", "f3"},
                                  {"B", "r1", "f1"},
                                  {"B", "r1", "f4"},
                                  {"A", "r2", "f2"},
                                  {"A", "r2", "f5"},
                                  {"A", "r1", "f1"},
                                  {"A", "r1", "f4"}}));
}

// A "Mozc" reading without a code page 932 form is filed nowhere; its faces
// come after the filed ones, run by run. Readings that could be filed but
// are not stay out.
TEST(FiledFaces, ReadingsThatCannotBeFiledComeLast)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ねこ", "わ～い"}}}));
    // The first reading stands in two runs, one line at the top and two at the end. They must stay
    // two runs with the other unfileable readings between them, and the repeated face is reported
    // both times. The reading ending in \xFF is not valid UTF-8 and still has to come through.
    writeBytes(dir.file("k.txt"),
               "ゔぁんぱいあ\t(◣◢)\n"
               "ねこ\tf1\n"
               "unfiled\tu\n"
               "わ〜い\tf2\n" // files as わ～い
               "ʕ•ᴥ•ʔ\tbear\n"
               "a\xFF\tbad\n"
               "ゔぁんぱいあ\t(◣◢)\n"
               "ゔぁんぱいあ\tv2\n");
    std::vector<UnfileableVisit> unfileable;
    // A filed reading arrives as its code page 932 key, so the wave dash line is expected with the
    // bytes of the category file's own spelling. An unfileable reading has no such key and arrives
    // as the bytes of the face file.
    EXPECT_EQ(visits(dir.file("k.bnr"), dir.file("k.txt"), "Mozc", &unfileable),
              (std::vector<Visit>{{"A", sjis("ねこ"), "f1"}, {"A", sjis("わ～い"), "f2"}}));
    EXPECT_EQ(unfileable,
              (std::vector<UnfileableVisit>{{"ゔぁんぱいあ", "(◣◢)"},
                                            {"ʕ•ᴥ•ʔ", "bear"},
                                            {"a\xFF", "bad"},
                                            {"ゔぁんぱいあ", "(◣◢)"},
                                            {"ゔぁんぱいあ", "v2"}}));
}

// One face file to be read in one format. The name becomes the suffix of the test's name, so it
// must be unique in the suite and hold only characters that GoogleTest accepts there.
struct SameAsLookupCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the name instead of dumping
    // the members.
    friend void PrintTo(const SameAsLookupCase& c, std::ostream* os) { *os << c.name; }
    std::string fepKind;
    std::string kaoFile;
};

class FiledFacesLookupTest : public testing::TestWithParam<SameAsLookupCase>
{};

// The one pass over the face file gives each reading exactly the faces of
// the lines that hold it, as a plain read of the file, line by line, finds
// them.
TEST_P(FiledFacesLookupTest, GivesWhatTheIndexGives)
{
    TempDir dir;
    const std::string bnr = dir.file("k.bnr");
    const std::string kao = dir.file("k.txt");
    // The keys are near misses of each other: "kao", "kao " with a trailing space, "KAO" and the
    // empty key. Trimming or folding case would hand one key the faces of another. "kao" is in
    // both sections, so its faces are expected twice.
    writeBytes(
        bnr, "[Sections]\r\nA=\r\nB=\r\n[A]\r\nkao=\r\n=\r\nx=\r\n[B]\r\nkao =\r\nKAO=\r\nkao=\r\nnone=\r\n");
    writeBytes(kao, GetParam().kaoFile);
    const PlainFaceFile plain(kao, FaceFormatOf(GetParam().fepKind));
    std::vector<Visit> expected;
    // Repeats the category file above by hand, in the same order, and must be changed together
    // with it.
    for (const auto& [bunrui, yomis] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"A", {"kao", "", "x"}}, {"B", {"kao ", "KAO", "kao", "none"}}}) {
        for (const std::string& yomi : yomis)
            for (const std::string& face : plain.facesOf(yomi))
                expected.emplace_back(bunrui, yomi, face);
    }
    // No list for unfileable faces is passed, so a reading reported as unfileable also fails the
    // case.
    EXPECT_EQ(visits(bnr, kao, GetParam().fepKind), expected);
}

// Expected faces come from PlainFaceFile, so a new case needs only its name, format and bytes.
// Both sides get their format from FaceFormatOf; for "UnknownFormat" this shows that they agree,
// not which format was chosen.
INSTANTIATE_TEST_SUITE_P(
    Files, FiledFacesLookupTest,
    testing::Values(
        SameAsLookupCase{"Ime",
                         "IME",
                         ";kao\tc\tn\r\nkao\tf1\tn\r\n\r\nkao \tb\tn\r\nKAO\tF\tn\r\nx\tkao\tn\r\n"
                         "kao\tf2\r\nnotab\r\n\tempty\tn\r\nkao\tf3\tn\r\n"},
        // Readings of one length in a row, each its own.
        SameAsLookupCase{
            "ImeReadingsOfOneLengthInARow", "IME", "kao\tf1\tn\r\nKAO\tF\tn\r\nkao\tf2\tn\r\nx\ty\tn\r\n"},
        SameAsLookupCase{
            "ImeLoneLineFeedsAndCtrlZ", "IME", "kao\ta\nb\tn\nkao\tc\tn\r\nx\ty\tn\r\x1Akao\tafter\tn\r\n"},
        SameAsLookupCase{"Wxg",
                         "WXG",
                         "kao\t\"a:b\":n\r\nkao\t:n\r\nkao\tc\\\\d:n\r\nkao\tnocolon\r\n;kao\tx:n\r\n"
                         "\t\"e\":n\r\nx\tq:n\r\n"},
        SameAsLookupCase{"Mozc",
                         "Mozc",
                         "kao\tm1\t\u9854\u6587\u5B57\t\n#kao\tc\t\n\tnoreading\t\nkao\tm2\rx\tq\r\n"
                         "KAO\tF\nkao \tb\nkao\t\xFF\n"},
        SameAsLookupCase{"UnknownFormat", "ime", "kao\tf\tn\r\n"}),
    [](const testing::TestParamInfo<SameAsLookupCase>& test) { return std::string(test.param.name); });

struct FailureCase {
    const char* name;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    // These two flags say which files are written before the pass; each case leaves out exactly
    // one.
    bool bunruiThere;
    bool kaoThere;
};

class FiledFacesFailureTest : public testing::TestWithParam<FailureCase>
{};

TEST_P(FiledFacesFailureTest, MissingFileIsReported)
{
    TempDir dir;
    if (GetParam().bunruiThere)
        writeBytes(dir.file("k.bnr"), "[Sections]\r\nA=\r\n[A]\r\nkao=\r\n");
    if (GetParam().kaoThere)
        writeBytes(dir.file("k.txt"), "kao\tf\tn\r\n");
    for (const char* fepKind : {"IME", "WXG"}) {
        try {
            // The visits are of no interest, only the throw, which skips the ADD_FAILURE after it.
            // An exception of another type is not caught here and fails the test through
            // GoogleTest.
            visits(dir.file("k.bnr"), dir.file("k.txt"), fepKind);
            ADD_FAILURE() << "no error for " << fepKind;
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), "ﾌｧｲﾙが見つかりません");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FiledFacesFailureTest,
                         testing::Values(FailureCase{"CategoryFile", false, true},
                                         FailureCase{"FaceFile", true, false}),
                         [](const testing::TestParamInfo<FailureCase>& test) {
                             return std::string(test.param.name);
                         });

struct TextCase {
    const char* name;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
    std::string fepKind;
    std::string bytes;
    // The expected return value. When it is false, the text member is not looked at.
    bool isText;
    std::string text;
};

class KaoTextTest : public testing::TestWithParam<TextCase>
{};

TEST_P(KaoTextTest, DecodesOrRefuses)
{
    // A starting value that no case decodes to. It shows that a refusal leaves the output
    // untouched, and that empty input, which is accepted, really replaces it with an empty string.
    std::string text = "kept";
    EXPECT_EQ(KaoText(GetParam().bytes, FaceFormatOf(GetParam().fepKind), text), GetParam().isText);
    EXPECT_EQ(text, GetParam().isText ? GetParam().text : "kept");
}

// The refused UTF-8 cases each break a different rule: ED A0 80 would be the surrogate U+D800, C0
// AF is a two-byte form of "/", and F4 90 80 80 would be U+110000, one past the last code point.
// U+FFFD written in the input is accepted, so its presence in decoded text cannot serve as the
// sign of a failure.
INSTANTIATE_TEST_SUITE_P(
    Faces, KaoTextTest,
    testing::Values(TextCase{"ShiftJis", "IME", "(\x81\x4F\x83\xD6\x81\x4F)", true, "(＾ω＾)"},
                    TextCase{"ShiftJisBackslashAndTilde", "WXG", "\\(^o^)/~", true, "\\(^o^)/~"},
                    TextCase{"ShiftJisEmpty", "IME", "", true, ""},
                    TextCase{"ShiftJisUnassignedCode", "IME", "a\x85\x40", false, ""},
                    TextCase{"ShiftJisCutOffLeadByte", "IME", "a\x82", false, ""},
                    TextCase{"Utf8", "Mozc", "(´･ω･`)🐈", true, "(´･ω･`)🐈"},
                    TextCase{"Utf8ReplacementCharacterIsText", "Mozc", "\uFFFD", true, "\uFFFD"},
                    TextCase{"Utf8Surrogate", "Mozc", "a\xED\xA0\x80", false, ""},
                    TextCase{"Utf8Overlong", "Mozc", "\xC0\xAF", false, ""},
                    TextCase{"Utf8PastTheLastCodePoint", "Mozc", "\xF4\x90\x80\x80", false, ""},
                    TextCase{"Utf8CutOff", "Mozc", "\xE3\x81", false, ""},
                    TextCase{"ShiftJisBytesAreNotUtf8", "Mozc", "\x82\xA0", false, ""}),
    [](const testing::TestParamInfo<TextCase>& test) { return std::string(test.param.name); });

// The visits with favourites, filed and unfileable alike, as
// "bunrui|yomi|kao" (an unfileable face's bunrui empty).
std::vector<std::string> favoredVisits(const TempDir& dir, FaceFormat format,
                                       const std::vector<Face>& favorites)
{
    // Both callbacks append to this one list, so the order between filed and unfileable faces is
    // compared too.
    std::vector<std::string> seen;
    ForEachExportedFace(
        dir.file("k.bnr"),
        dir.file("k.txt"),
        format,
        [&](std::string_view bunrui, std::string_view yomi, std::string_view kao) {
            seen.push_back(std::string(bunrui) + "|" + std::string(yomi) + "|" + std::string(kao));
        },
        [&](std::string_view yomiText, std::string_view kao) {
            seen.push_back("|" + std::string(yomiText) + "|" + std::string(kao));
        },
        favorites);
    return seen;
}

// A reading's favourites come first, in face file order (not the order they
// were added), under each category filing the reading; a face that is a
// favourite under another reading stays in its place. A Shift_JIS face is
// compared by its text.
TEST(FiledFaces, FavoritesComeFirstWithinTheirReadingOnly)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ねこ", "いぬ"}}, {"B", {"ねこ"}}}));
    writeBytes(dir.file("k.txt"),
               imeText({{"ねこ", "f1"},
                        {"いぬ", "(=^・^=)"},
                        {"ねこ", "(=^・^=)"},
                        {"ねこ", "f3"},
                        {"いぬ", "g1"},
                        {"ねこ", "f4"}}));
    const std::string neko = sjis("ねこ");
    const std::string inu = sjis("いぬ");
    const std::string face = sjis("(=^・^=)");
    // Only the first two can move a face here. The g1 entry names a reading other than the one g1
    // stands under, and the f1 entry names no reading at all.
    const std::vector<Face> favorites{
        {"f4", "ねこ", neko}, {"(=^・^=)", "ねこ", neko}, {"g1", "かお", sjis("かお")}, {"f1", "", ""}};
    // The lines of ねこ run f1, (=^・^=), f3, f4. Its favourites are taken out in that order, giving
    // (=^・^=) then f4, although f4 was added first; f1 and f3 follow in file order. Category B
    // repeats the same sequence.
    EXPECT_EQ(favoredVisits(dir, FaceFormat::Ime, favorites),
              (std::vector<std::string>{"A|" + neko + "|" + face,
                                        "A|" + neko + "|f4",
                                        "A|" + neko + "|f1",
                                        "A|" + neko + "|f3",
                                        "A|" + inu + "|" + face,
                                        "A|" + inu + "|g1",
                                        "B|" + neko + "|" + face,
                                        "B|" + neko + "|f4",
                                        "B|" + neko + "|f1",
                                        "B|" + neko + "|f3"}));
}

// A face that is a favourite under another reading, and not the first of
// its own reading's faces, stays in its place there.
TEST(FiledFaces, AFavoriteOfAnotherReadingKeepsItsPlace)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ねこ", "いぬ"}}}));
    // Under いぬ the shared face stands after g1. Matching favourites by face alone would move it to
    // the front, which the previous test cannot show because there it already comes first.
    writeBytes(dir.file("k.txt"),
               imeText({{"いぬ", "g1"}, {"ねこ", "f1"}, {"いぬ", "(=^・^=)"}, {"ねこ", "(=^・^=)"}}));
    const std::string neko = sjis("ねこ");
    const std::string inu = sjis("いぬ");
    const std::string face = sjis("(=^・^=)");
    EXPECT_EQ(
        favoredVisits(dir, FaceFormat::Ime, {{"(=^・^=)", "ねこ", neko}}),
        (std::vector<std::string>{
            "A|" + neko + "|" + face, "A|" + neko + "|f1", "A|" + inu + "|g1", "A|" + inu + "|" + face}));
}

// A reading no category file can file is matched by its text, run by run.
TEST(FiledFaces, FavoritesOfUnfileableReadingsComeFirstInTheirRun)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ねこ"}}}));
    // Both unfileable readings have a face v2, but only ゔぁ has it as a favourite, so v2 moves
    // ahead of v1 there and stays behind b in the other run.
    writeBytes(dir.file("k.txt"), "ゔぁ\tv1\nゔぁ\tv2\nねこ\tn1\nねこ\tn2\nʕ•ᴥ•ʔ\tb\nʕ•ᴥ•ʔ\tv2\n");
    const std::string neko = sjis("ねこ");
    EXPECT_EQ(
        favoredVisits(dir, FaceFormat::Mozc, {{"v2", "ゔぁ", ""}, {"n2", "ねこ", neko}}),
        (std::vector<std::string>{
            "A|" + neko + "|n2", "A|" + neko + "|n1", "|ゔぁ|v2", "|ゔぁ|v1", "|ʕ•ᴥ•ʔ|b", "|ʕ•ᴥ•ʔ|v2"}));
}

} // namespace
