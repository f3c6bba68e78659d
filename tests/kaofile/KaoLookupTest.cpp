#include "core/io/FileError.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/FindKaoList.h"
#include "core/kaofile/MozcFileReader.h"
#include "core/kaofile/TextFileReader.h"
#include "core/text/Cp932.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16File.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

namespace {

std::vector<std::string> lookup(const std::string& path, const std::string& fepKind, const std::string& yomi)
{
    std::vector<std::string> faces;
    FindKaoList(path, FaceFormatOf(fepKind), yomi, [&](const std::string& kao) { faces.push_back(kao); });
    return faces;
}

// The lookup written the plain way: every line read and parsed.
std::vector<std::string> plainLookup(const std::string& path, const std::string& fepKind,
                                     const std::string& yomi)
{
    std::vector<std::string> faces;
    TextFileReader reader(path);
    std::string lineYomi;
    std::string kao;
    while (!reader.eof()) {
        const std::string line(reader.readLine());
        bool written = false;
        if (ParseKaoLineView(FaceFormatOf(fepKind), line, lineYomi, kao, &written) == OtherLine && written
            && lineYomi == yomi)
            faces.push_back(kao);
    }
    return faces;
}

// The "Mozc" lookup by its definition: every entry whose reading, filed as
// the category file files it, is yomi.
std::vector<std::string> plainMozcLookup(const std::string& path, const std::string& yomi)
{
    std::vector<std::string> faces;
    MozcFileReader reader(path);
    std::string lineYomi;
    std::string kao;
    std::string filed;
    while (!reader.eof()) {
        bool written = false;
        if (ParseKaoLineView(FaceFormat::Mozc, reader.readLine(), lineYomi, kao, &written) == OtherLine
            && written && Utf8ToCp932Mapped(lineYomi, filed) && filed == yomi)
            faces.push_back(kao);
    }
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
        LookupCase{"CommentReading", "IME", ";kao\tf\tn\r\n", ";kao", {}}),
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

// Random files over the bytes the rules care about: the direct search must
// find what the plain reading finds.
TEST(KaoLookup, AgreesWithPlainLookupOnRandomFiles)
{
    const std::string alphabet = "ab\t\r\n:;\"\\\x1A";
    std::mt19937 random(12345);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i)
            bytes.push_back(alphabet[random() % alphabet.size()]);
        writeBytes(path, bytes);
        for (const std::string fepKind : {"IME", "WXG"}) {
            for (const std::string yomi : {"a", "ab", "b", "\na", "a\nb", ""}) {
                ASSERT_EQ(lookup(path, fepKind, yomi), plainLookup(path, fepKind, yomi))
                    << "file " << testing::PrintToString(bytes) << " format " << fepKind << " reading "
                    << testing::PrintToString(yomi);
            }
        }
    }
}

// Longer files of real-shaped lines, so that the search runs over whole
// blocks and its matches fall anywhere in them.
TEST(KaoLookup, AgreesWithPlainLookupOnLongFiles)
{
    const std::vector<std::string> readings{"\x82\xA9\x82\xA8", "\x82\xA9", "\x82\xA8", "k", ""};
    const std::vector<std::string> ends{"\r\n", "\r\n", "\r\n", "\r", "\n", "\t", ":", "\r\n\n"};
    std::mt19937 random(777);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int lines = static_cast<int>(random() % 200);
        for (int i = 0; i < lines; ++i) {
            bytes += readings[random() % readings.size()];
            bytes += random() % 8 == 0 ? ";" : "\t";
            // Appended one by one: GCC 12 warns wrongly about "f" + std::string.
            bytes += 'f';
            bytes += std::to_string(random() % 100);
            bytes += (random() % 3) ? "\tn:x" : "";
            bytes += ends[random() % ends.size()];
        }
        if (random() % 20 == 0)
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1)), '\x1A');
        writeBytes(path, bytes);
        for (const std::string fepKind : {"IME", "WXG"}) {
            for (const std::string& yomi : readings)
                ASSERT_EQ(lookup(path, fepKind, yomi), plainLookup(path, fepKind, yomi))
                    << "round " << round << " reading " << testing::PrintToString(yomi);
        }
    }
}

// The file as a failure message shows it: short ones whole.
std::string shown(const std::string& bytes)
{
    return bytes.size() <= 400 ? testing::PrintToString(bytes) : std::to_string(bytes.size()) + " bytes";
}

void expectAgreement(const std::string& path, const std::string& bytes,
                     const std::vector<std::string>& fepKinds, const std::vector<std::string>& readings)
{
    for (const std::string& fepKind : fepKinds) {
        for (const std::string& yomi : readings) {
            ASSERT_EQ(lookup(path, fepKind, yomi), plainLookup(path, fepKind, yomi))
                << "file " << shown(bytes) << " format " << fepKind << " reading "
                << testing::PrintToString(yomi);
        }
    }
}

const std::string kKa = "\x82\xA9";
const std::string kO = "\x82\xA8";

// Random files long enough for several steps of the search, over reading
// bytes and the bytes the rules care about, with Ctrl-Z anywhere.
TEST(KaoLookup, AgreesWithPlainLookupOnRandomPieces)
{
    const std::vector<std::string> pieces{
        kKa, kO, "\x82", "k", "\t", "\r\n", "\r", "\n", ":", ";", "f", "\x1A"};
    const std::vector<std::string> readings{kKa + kO, kKa, kO, kKa + kKa + kO, "k", "\x82"};
    std::mt19937 random(2024);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 1500; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % 300);
        // A Ctrl-Z in one file of three; more would end most files early.
        const std::size_t kinds = pieces.size() - (round % 3 == 0 ? 0 : 1);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % kinds];
        writeBytes(path, bytes);
        expectAgreement(path, bytes, {"IME", "WXG"}, readings);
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
            const std::vector<std::string> plain = plainLookup(path, "IME", yomi);
            ASSERT_EQ(lookup(path, "IME", yomi), plain)
                << "line at block end " << shift << ", Ctrl-Z at " << at;
        }
        // Without a Ctrl-Z both lines are found.
        writeBytes(path, lines);
        ASSERT_EQ(lookup(path, "IME", yomi), (std::vector<std::string>{"face", "face"})) << shift;
    }
}

// Random "Mozc" files over the characters the rules care about, the
// look-alikes in both forms among them: the search for a piece of the
// reading must find what filing every line's reading finds.
TEST(KaoLookup, MozcAgreesWithPlainLookupOnRandomFiles)
{
    const std::vector<std::string> pieces{
        "ね", "こ", "～", "〜", "－", "−", "a", "#", "\t", "\n", "\r\n", "\r", "\x1A", "f", "\xE3"};
    const std::vector<std::string> readings{filedAs("ねこ"),
                                            filedAs("ねこ～"),
                                            filedAs("～ねこ"),
                                            filedAs("ね～こ"),
                                            filedAs("ね－こ～"),
                                            filedAs("～"),
                                            filedAs("～～"),
                                            filedAs("ね"),
                                            filedAs("a"),
                                            filedAs("a\x1A")};
    std::mt19937 random(4096);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 1000; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % 150);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];
        writeBytes(path, bytes);
        for (const std::string& yomi : readings) {
            ASSERT_EQ(lookup(path, "Mozc", yomi), plainMozcLookup(path, yomi))
                << "file " << shown(bytes) << " reading " << testing::PrintToString(yomi);
        }
    }
}

// Long "Mozc" files of real-shaped lines, over more than one block, so that
// matches fall anywhere in the steps and around the ends of the reads.
TEST(KaoLookup, MozcAgreesWithPlainLookupOnLongFiles)
{
    const std::vector<std::string> readings{"ねこ", "ねこ～", "ねこ〜", "ね−こ", "ね－こ", "こ", "#ねこ", ""};
    const std::vector<std::string> ends{"\n", "\n", "\r\n", "\r", "\t", "\t顔文字\t\n"};
    std::mt19937 random(555);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 3; ++round) {
        std::string bytes;
        while (bytes.size() < (1u << 20) + 70000) {
            bytes += readings[random() % readings.size()];
            bytes += random() % 8 == 0 ? "x" : "\t";
            bytes += '(';
            bytes += std::to_string(random() % 1000);
            bytes += ')';
            bytes += ends[random() % ends.size()];
        }
        writeBytes(path, bytes);
        for (const std::string& yomi :
             {filedAs("ねこ"), filedAs("ねこ～"), filedAs("ね－こ"), filedAs("こ")}) {
            const std::vector<std::string> plain = plainMozcLookup(path, yomi);
            ASSERT_FALSE(plain.empty());
            ASSERT_EQ(lookup(path, "Mozc", yomi), plain)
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
