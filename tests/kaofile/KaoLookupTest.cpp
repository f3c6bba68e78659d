#include "core/io/FileError.h"
#include "core/text/Cp932.h"
#include "tests/support/FaceLookup.h"
#include "tests/support/PlainFaceFile.h"
#include "tests/support/RandomFaceFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16File.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>

namespace {

std::vector<std::string> lookup(const std::string& path, const std::string& fepKind, const std::string& yomi)
{
    std::vector<std::string> faces;
    ForEachFaceOf(path, FaceFormatOf(fepKind), yomi, [&](const std::string& kao) { faces.push_back(kao); });
    return faces;
}

// A reading as the category file holds it.
std::string filedAs(const std::string& text)
{
    std::string bytes;
    if (!Utf8ToCp932Mapped(text, bytes))
        throw std::invalid_argument("no code page 932 form: " + text);
    return bytes;
}

struct LookupCase {
    const char* name;
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
    std::string fepKind;
    std::string file;
    std::string yomi;
    std::vector<std::string> faces;
};

class KaoLookupTest : public testing::TestWithParam<LookupCase>
{};

TEST_P(KaoLookupTest, FindsFacesInFileOrder)
{
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    writeBytes(path, GetParam().file);
    EXPECT_EQ(lookup(path, GetParam().fepKind, GetParam().yomi), GetParam().faces);
}

const std::string kImeFile = ";comment\r\n"
                             "x\tx0\tn\r\n"
                             "kao\tf1\tn\r\n"
                             "\r\n"
                             ";kao\tc\tn\r\n"
                             "kao\tf2\tn\r\n"
                             "KAO\tF\tn\r\n"
                             "kao \tblank\tn\r\n"
                             "x\tkao\tn\r\n"
                             "kao\tf3\tn\r\n"
                             "kao\tf3\tn\r";

// A face of 366 bytes, longer than the 256 bytes looked at first.
const std::string kFace366 = "(" + std::string(364, '~') + ")";

INSTANTIATE_TEST_SUITE_P(
    Files, KaoLookupTest,
    testing::Values(
        LookupCase{"ImeFileOrderAndDoubles", "IME", kImeFile, "kao", {"f1", "f2", "f3", "f3"}},
        LookupCase{"ImeCaseCounts", "IME", kImeFile, "KAO", {"F"}},
        LookupCase{"UnknownFormatFindsNothing", "ime", kImeFile, "kao", {}},
        LookupCase{"ImeNoSecondTabGivesEmptyFace", "IME", "kao\tf\r\n", "kao", {""}},
        LookupCase{
            "WxgEmptyFaceFieldAddsNothing", "WXG", "kao\tf1:n\r\nkao\t:n\r\nkao\tf2\r\n", "kao", {"f1"}},
        LookupCase{"WxgFaces", "WXG", "kao\t\"a:b\":n\r\nkao\tc\\\\d:n\r\n", "kao", {"a:b", "c\\d"}},
        LookupCase{"LfOnlyIsOneLine", "IME", "kao\tf1\tn\nkao\tf2\tn\n", "kao", {"f1"}},
        LookupCase{"CtrlZEndsFile", "IME", "kao\tf1\tn\r\n\x1Akao\tf2\tn\r\n", "kao", {"f1"}},
        LookupCase{"LfAfterCrLfIsLineText", "IME", "a\tb\tc\r\n\nkao\tf\tn\r\n", "\nkao", {"f"}},
        LookupCase{"EmptyReading", "IME", "\tf1\tn\r\nnotab\r\nkao\tf\tn\r\n", "", {"f1", ""}},
        LookupCase{"ReadingHoldsLf", "IME", "x\r\nk\nao\tf\tn\r\nk\nao\tg\tn\r\n", "k\nao", {"f", "g"}},
        LookupCase{"CommentReading", "IME", ";kao\tf\tn\r\n", ";kao", {}},
        LookupCase{"ImeLongFace",
                   "IME",
                   "kao\tf\tn\r\nkao\t" + kFace366 + "\tn\r\nkao\tg\tn\r\n",
                   "kao",
                   {"f", kFace366, "g"}},
        LookupCase{"WxgLongFace",
                   "WXG",
                   "kao\tf:n\r\nkao\t" + kFace366 + ":n\r\nkao\tg:n\r\n",
                   "kao",
                   {"f", kFace366, "g"}}),
    [](const testing::TestParamInfo<LookupCase>& test) { return std::string(test.param.name); });

// Readings in code page 932.
const std::string kNekoTilde = "\x82\xCB\x82\xB1\x81\x60"; // ねこ～
const std::string kKaoSjis = "\x82\xA9\x82\xA8";           // かお
const std::u16string kWindowsExport = u"!Microsoft IME Dictionary Tool\r\n"
                                      u"!Version:\r\n"
                                      u"\r\n"
                                      u"かお\t(^_^)\t顔文字\r\n"
                                      u"ねこ\t(=^\u30FB^=)\t顔文字\r\n"
                                      u"かお\t(\u00B4\u30FC\uFF40)\t顔文字\r\n";

INSTANTIATE_TEST_SUITE_P(
    MozcFiles, KaoLookupTest,
    testing::Values(
        LookupCase{"LookAlikesComeUnderTheFiledForm",
                   "Mozc",
                   "ねこ〜\tA\nねこ～\tB\nねこ~\tC\nねこ\tD\nねこ〜〜\tE\nねこ〜\tF\t顔文字\t\n",
                   kNekoTilde,
                   {"A", "B", "F"}},
        LookupCase{"LookAlikeFirst",
                   "Mozc",
                   "〜ねこ\tA\n～ねこ\tB\nxねこ\tC\nねこ\tD\n",
                   filedAs("～ねこ"),
                   {"A", "B"}},
        LookupCase{"LookAlikesBetween",
                   "Mozc",
                   "ね−こ‖\tA\nね－こ∥\tB\nね－こ‖x\tC\nね\tD\nね−こ‖\tE\n",
                   "\x82\xCB\x81\x7C\x82\xB1\x81\x61",
                   {"A", "B", "E"}},
        LookupCase{"TwoByteLookAlikes", "Mozc", "¢1£\tA\n￠1￡\tB\n¢1\tC\n", filedAs("￠1￡"), {"A", "B"}},
        LookupCase{"LookAlikeAlone", "Mozc", "～\tA\n〜\tB\n~\tC\n～～\tD\n\t〜\n", "\x81\x60", {"A", "B"}},
        LookupCase{
            "EveryLineEnd", "Mozc", "かお\tA\r\nかお\tB\rかお\tC\nかお\tD", kKaoSjis, {"A", "B", "C", "D"}},
        LookupCase{"CommentsHeadersAndEmptyRows",
                   "Mozc",
                   "#かお\tX\n!かお\tY\n\t\t名詞\t\nかお\t\t名詞\nかお\tZ\t顔文字\t\n",
                   kKaoSjis,
                   {"Z"}},
        LookupCase{"CommentReading", "Mozc", "#かお\tX\n", filedAs("#かお"), {}},
        LookupCase{"OnlyAtALineStart", "Mozc", "x\tかお\tA\nxかお\tB\nかおかお\tC\nか\tD\n", kKaoSjis, {}},
        LookupCase{"Utf8Mark", "Mozc", "\xEF\xBB\xBFかお\tA\nかお\tB", kKaoSjis, {"A", "B"}},
        LookupCase{"WindowsUnicodeExport",
                   "Mozc",
                   utf16File(kWindowsExport),
                   kKaoSjis,
                   {"(^_^)", "(\u00B4\u30FC\uFF40)"}},
        LookupCase{
            "Utf16BigEndian", "Mozc", utf16File(kWindowsExport, true), filedAs("ねこ"), {"(=^\u30FB^=)"}},
        LookupCase{"InvalidUtf8FaceAsBytes", "Mozc", "かお\t\xFF(\x80)\xE3\n", kKaoSjis, {"\xFF(\x80)\xE3"}},
        LookupCase{"NoLengthLimit",
                   "Mozc",
                   "かお\t" + std::string(300, 'x') + "\n",
                   kKaoSjis,
                   {std::string(300, 'x')}},
        LookupCase{
            "CtrlZIsOrdinary", "Mozc", "\x1A\nかお\tA\x1A\x1A\nかお\tC\n", kKaoSjis, {"A\x1A\x1A", "C"}},
        LookupCase{"ReadingHoldingCtrlZ", "Mozc", "a\x1A\x1A\tA\na\x1A\tB\n", filedAs("a\x1A"), {"B"}},
        LookupCase{"EmptyReading", "Mozc", "\tA\n", "", {}},
        LookupCase{"ReadingHoldingTab", "Mozc", "a\tb\tc\n", "a\tb", {}},
        // The same character by its other codes, and bytes that do not decode:
        // no reading is ever filed as them.
        LookupCase{"SecondCodeOfACharacter", "Mozc", "￢\tA\n¬\tB\n", "\xFA\x54", {}},
        LookupCase{"FirstCodeOfThatCharacter", "Mozc", "￢\tA\n¬\tB\n", "\x81\xCA", {"A", "B"}},
        LookupCase{"UndecodableReading", "Mozc", "\uFFFD\tA\n", "\x82", {}}),
    [](const testing::TestParamInfo<LookupCase>& test) { return std::string(test.param.name); });

// The file as a failure message shows it: short ones whole.
std::string shown(const std::string& bytes)
{
    return bytes.size() <= 400 ? testing::PrintToString(bytes) : std::to_string(bytes.size()) + " bytes";
}

// The lookup gives for each reading what the plain reading of the file gives.
void expectAgreement(const std::string& path, const std::string& bytes,
                     const std::vector<std::string>& fepKinds, const std::vector<std::string>& readings,
                     const std::string& where = {})
{
    for (const std::string& fepKind : fepKinds) {
        const PlainFaceFile plain(path, FaceFormatOf(fepKind));
        for (const std::string& yomi : readings) {
            ASSERT_EQ(lookup(path, fepKind, yomi), plain.facesOf(yomi))
                << where << "file " << shown(bytes) << " format " << fepKind << " reading "
                << testing::PrintToString(yomi);
        }
    }
}

// Random files strung together from pieces, looked up in each format for
// each reading.
struct RandomPieces {
    unsigned seed;
    int rounds;
    std::vector<std::string> pieces; // Ctrl-Z apart: see ctrlZOneIn
    std::size_t most;                // pieces in a file, below this
    int ctrlZOneIn;                  // one file in this many may hold Ctrl-Z
    std::vector<std::string> fepKinds;
    std::vector<std::string> readings;
};

void expectAgreementOnRandomPieces(const RandomPieces& c)
{
    std::vector<std::string> withCtrlZ = c.pieces;
    withCtrlZ.push_back("\x1A");
    RandomFaceFile random(c.seed);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < c.rounds; ++round) {
        const std::string bytes
            = random.pieces(round % c.ctrlZOneIn == 0 ? withCtrlZ : c.pieces, random.below(c.most));
        writeBytes(path, bytes);
        expectAgreement(path, bytes, c.fepKinds, c.readings, "round " + std::to_string(round) + " ");
        if (testing::Test::HasFatalFailure())
            return;
    }
}

const std::string kKa = "\x82\xA9";
const std::string kO = "\x82\xA8";

// Random files over the bytes the rules care about: the direct search must
// find what the plain reading finds.
TEST(KaoLookup, AgreesWithPlainLookupOnRandomFiles)
{
    expectAgreementOnRandomPieces({12345,
                                   3000,
                                   {"a", "b", "\t", "\r", "\n", ":", ";", "\"", "\\"},
                                   60,
                                   1,
                                   {"IME", "WXG"},
                                   {"a", "ab", "b", "\na", "a\nb", ""}});
}

// Random files long enough for several steps of the search, over reading
// bytes and the bytes the rules care about, with Ctrl-Z anywhere (in one
// file of three: more would end most files early).
TEST(KaoLookup, AgreesWithPlainLookupOnRandomPieces)
{
    expectAgreementOnRandomPieces({2024,
                                   1500,
                                   {kKa, kO, "\x82", "k", "\t", "\r\n", "\r", "\n", ":", ";", "f"},
                                   300,
                                   3,
                                   {"IME", "WXG"},
                                   {kKa + kO, kKa, kO, kKa + kKa + kO, "k", "\x82"}});
}

// Random "Mozc" files over the characters the rules care about, the
// look-alikes in both forms among them: the search for a piece of the
// reading must find what filing every line's reading finds.
TEST(KaoLookup, MozcAgreesWithPlainLookupOnRandomFiles)
{
    expectAgreementOnRandomPieces(
        {4096,
         1000,
         {"ね", "こ", "～", "〜", "－", "−", "a", "#", "\t", "\n", "\r\n", "\r", "f", "\xE3"},
         150,
         1,
         {"Mozc"},
         {filedAs("ねこ"),
          filedAs("ねこ～"),
          filedAs("～ねこ"),
          filedAs("ね～こ"),
          filedAs("ね－こ～"),
          filedAs("～"),
          filedAs("～～"),
          filedAs("ね"),
          filedAs("a"),
          filedAs("a\x1A")}});
}

// Longer files of real-shaped lines, so that the search runs over whole
// blocks and its matches fall anywhere in them.
TEST(KaoLookup, AgreesWithPlainLookupOnLongFiles)
{
    const std::vector<std::string> readings{kKa + kO, kKa, kO, "k", ""};
    const LineShape shape{readings,
                          RandomFaceFile::oneIn(8, ";", "\t"),
                          RandomFaceFile::numbered("f", 100),
                          {"\tn:x", "\tn:x", ""},
                          {"\r\n", "\r\n", "\r\n", "\r", "\n", "\t", ":", "\r\n\n"}};
    RandomFaceFile random(777);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 300; ++round) {
        std::string bytes = random.lines(shape, random.below(200));
        if (random.chance(20))
            random.insertCtrlZ(bytes);
        writeBytes(path, bytes);
        expectAgreement(path, bytes, {"IME", "WXG"}, readings, "round " + std::to_string(round) + " ");
        if (HasFatalFailure())
            return;
    }
}

// A Ctrl-Z put at every place of a file of real lines: before, inside and
// right after a reading and its TAB, in a face, on either side of a line end,
// and so at every offset of a step and in the last positions after the steps.
TEST(KaoLookup, CtrlZAtEveryPlace)
{
    const std::string yomi = kKa + kO;
    std::string lines;
    for (int i = 0; i < 8; ++i) {
        lines += yomi + "\t(^_^)" + std::to_string(i) + "\t\x8A\xE7\r\n";
        lines += kO + kKa + "\t" + yomi + "\t\x8A\xE7\r\n";
        lines += (i % 2 ? "x" : "") + yomi + "\tnot at a line start\t\r";
    }
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (std::size_t at = 0; at <= lines.size(); ++at) {
        std::string bytes = lines;
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), '\x1A');
        writeBytes(path, bytes);
        expectAgreement(path, bytes, {"IME"}, {yomi, kKa});
        if (HasFatalFailure())
            return;
    }
}

// A file a little longer than the reader's first block, with a line of the
// reading, its line end and a Ctrl-Z around where the block ends, so that
// the search meets them at the end of one chunk or the start of the next.
TEST(KaoLookup, CtrlZAroundTheFirstBlockEnd)
{
    constexpr std::size_t kBlock = 1 << 20;
    const std::string yomi = kKa + kO;
    const std::string match = yomi + "\tface\tn\r\n";
    const std::string other = kO + kO + kO + "\t(-_-)\tn\r\n";
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    // The line of the reading starts at each of these offsets from the block end.
    for (const int shift : {-12, -7, -5, -1, 0, 1}) {
        std::string lines;
        const std::size_t matchAt = static_cast<std::size_t>(static_cast<long>(kBlock) + shift);
        while (lines.size() + other.size() + 2 <= matchAt)
            lines += other;
        lines += std::string(matchAt - lines.size() - 2, 'x') + "\r\n";
        lines += match + other + match;
        for (std::size_t at = kBlock - 14; at <= kBlock + 14; ++at) {
            std::string bytes = lines;
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), '\x1A');
            writeBytes(path, bytes);
            const std::vector<std::string> plain = PlainFaceFile(path, FaceFormat::Ime).facesOf(yomi);
            ASSERT_EQ(lookup(path, "IME", yomi), plain)
                << "line at block end " << shift << ", Ctrl-Z at " << at;
        }
        // Without a Ctrl-Z both lines are found.
        writeBytes(path, lines);
        ASSERT_EQ(lookup(path, "IME", yomi), (std::vector<std::string>{"face", "face"})) << shift;
    }
}

// Long "Mozc" files of real-shaped lines, over more than one block, so that
// matches fall anywhere in the steps and around the ends of the reads.
TEST(KaoLookup, MozcAgreesWithPlainLookupOnLongFiles)
{
    const LineShape shape{{"ねこ", "ねこ～", "ねこ〜", "ね−こ", "ね－こ", "こ", "#ねこ", ""},
                          RandomFaceFile::oneIn(8, "x", "\t"),
                          RandomFaceFile::numbered("(", 1000, ")"),
                          {""},
                          {"\n", "\n", "\r\n", "\r", "\t", "\t顔文字\t\n"}};
    RandomFaceFile random(555);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 3; ++round) {
        writeBytes(path, random.linesUpTo(shape, (1u << 20) + 70000));
        const PlainFaceFile plain(path, FaceFormat::Mozc);
        for (const std::string& yomi :
             {filedAs("ねこ"), filedAs("ねこ～"), filedAs("ね－こ"), filedAs("こ")}) {
            const std::vector<std::string> faces = plain.facesOf(yomi);
            ASSERT_FALSE(faces.empty());
            ASSERT_EQ(lookup(path, "Mozc", yomi), faces)
                << "round " << round << " reading " << testing::PrintToString(yomi);
        }
    }
}

TEST(KaoLookup, MissingFileFails)
{
    TempDir dir;
    try {
        lookup(dir.file("none.txt"), "IME", "kao");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "ﾌｧｲﾙが見つかりません");
    }
}

// A reading no line can be filed as still reads the file, so a file that
// cannot be read fails the same for every reading.
TEST(KaoLookup, MozcFileErrorsWhateverTheReading)
{
    TempDir dir;
    ::mkdir(dir.file("folder").c_str(), 0700);
    const std::pair<std::string, std::string> cases[] = {
        {"none.txt", "ﾌｧｲﾙが見つかりません"},
        {"folder", "ﾌｧｲﾙへのｱｸｾｽが拒否されました"},
    };
    for (const auto& [name, message] : cases) {
        for (const std::string& yomi : {kKaoSjis, std::string("\x82"), std::string("\x81\x60")}) {
            try {
                lookup(dir.file(name), "Mozc", yomi);
                ADD_FAILURE() << "no error for " << name;
            } catch (const FileError& e) {
                EXPECT_STREQ(e.what(), message.c_str()) << name;
            }
        }
    }
}

} // namespace
