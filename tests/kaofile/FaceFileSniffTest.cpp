/*
 * Checks how the first bytes of a face file are judged against the format chosen for it: whether
 * they look right, or like UTF-16, UTF-8 or lines ended by LF alone, and which format would read
 * them instead. A table feeds byte strings straight to OfHead. The separate tests cover what a
 * table row cannot: a character cut by the end of the sample, files longer than the sample, and
 * paths that give no bytes, which go through OfFile.
 */
#include "core/kaofile/FaceFileSniff.h"

#include "tests/support/TempDir.h"
#include "tests/support/Utf16File.h"

#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace {

using Looks = FaceFileSniff::Looks;

// ねこ TAB (=^.^=) TAB 顔文字, in Shift_JIS.
const std::string kSjisLine = "\x82\xCB\x82\xB1\t(=^.^=)\t\x8A\xE7\x95\xB6\x8E\x9A";
// The same text as kSjisLine, so between rows using the two only the encoding of the Japanese
// characters differs.
const std::string kUtf8Line = "ねこ\t(=^.^=)\t顔文字";

struct Case {
    const char* name;
    FaceFormat chosen;
    std::string head;
    Looks looks;
    // Empty when nothing is wrong, but also when no format fits: Shift_JIS lines ended by LF are
    // wrong for WXG, yet Mozc is not offered, while plain ASCII with LF is also valid UTF-8 and
    // gets "Mozc".
    const char* readBy;
};

// gtest prints a failing row through this, by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

class FaceFileSniffCases : public ::testing::TestWithParam<Case>
{};

TEST_P(FaceFileSniffCases, TellsTheLookAndTheFormatThatReadsIt)
{
    const Case& c = GetParam();
    const FaceFileSniff sniff = FaceFileSniff::OfHead(c.head, c.chosen);
    EXPECT_EQ(sniff.looks, c.looks);
    EXPECT_EQ(sniff.readBy, c.readBy);
    // Wrong() follows the look, not readBy: WxgShiftJisLf is wrong although no other format is
    // named.
    EXPECT_EQ(sniff.Wrong(), c.looks != Looks::Right);
}

// Encoding outranks line ends: UTF-8 lines with LF give Utf8, not LfLineEnds. One CR anywhere in
// the head is enough to drop LfLineEnds, as ImeLfAndOneCr shows. The Mozc and Unknown rows come
// out Right even with bytes that would be wrong for IME.
INSTANTIATE_TEST_SUITE_P(
    Heads, FaceFileSniffCases,
    ::testing::Values(
        Case{"ImeShiftJisCrLf", FaceFormat::Ime, kSjisLine + "\r\n" + kSjisLine + "\r\n", Looks::Right, ""},
        Case{"WxgShiftJisCr", FaceFormat::Wxg, kSjisLine + "\r", Looks::Right, ""},
        Case{"ImeAsciiCrLf", FaceFormat::Ime, "neko\t(=^.^=)\r\n", Looks::Right, ""},
        Case{"ImeNoLineEnd", FaceFormat::Ime, "neko\t(=^.^=)", Looks::Right, ""},
        Case{"ImeEmpty", FaceFormat::Ime, "", Looks::Right, ""},
        Case{"ImeUtf16LeMarked", FaceFormat::Ime, utf16File(u"ねこ\t(=^.^=)\r\n"), Looks::Utf16, "Mozc"},
        Case{
            "WxgUtf16BeMarked", FaceFormat::Wxg, utf16File(u"ねこ\t(=^.^=)\r\n", true), Looks::Utf16, "Mozc"},
        Case{"ImeUtf16LeUnmarked", FaceFormat::Ime, utf16Units(u"neko\t(=^.^=)\r\n"), Looks::Utf16, "Mozc"},
        // An odd size past the first units does not hide them.
        Case{"WxgUtf16LeUnmarkedOddLength",
             FaceFormat::Wxg,
             utf16Units(u"neko\t(=^.^=)\r\nnezumi\t(:3)\r\nkuma\t(\u30FB(\u30A8)\u30FB)\r\n") + "x",
             Looks::Utf16,
             "Mozc"},
        Case{"ImeUtf8CrLf", FaceFormat::Ime, kUtf8Line + "\r\n", Looks::Utf8, "Mozc"},
        Case{"WxgUtf8Lf", FaceFormat::Wxg, kUtf8Line + "\n", Looks::Utf8, "Mozc"},
        Case{"ImeUtf8MarkAscii", FaceFormat::Ime, "\xEF\xBB\xBFneko\t(=^.^=)\r\n", Looks::Utf8, "Mozc"},
        Case{"ImeAsciiLf", FaceFormat::Ime, "neko\t(=^.^=)\nnezumi\t(:3)\n", Looks::LfLineEnds, "Mozc"},
        Case{"WxgShiftJisLf", FaceFormat::Wxg, kSjisLine + "\n", Looks::LfLineEnds, ""},
        Case{"ImeLfAndOneCr", FaceFormat::Ime, "neko\t(=^.^=)\nnezumi\t(:3)\r\n", Looks::Right, ""},
        Case{"MozcUtf16", FaceFormat::Mozc, utf16File(u"ねこ\t(=^.^=)\r\n"), Looks::Right, ""},
        Case{"MozcShiftJisLf", FaceFormat::Mozc, kSjisLine + "\n", Looks::Right, ""},
        Case{"UnknownUtf8", FaceFormat::Unknown, kUtf8Line + "\n", Looks::Right, ""}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(FaceFileSniffTest, ACharacterCutAtTheEndOfAFullSampleIsStillUtf8)
{
    std::string head;
    while (head.size() < FaceFileSniff::SampleSize)
        head += "ねこ\t(=^.^=)\r\n";
    head.resize(FaceFileSniff::SampleSize);
    for (const std::size_t cut : {1, 2}) {
        // ね is E3 81 AD, so a cut of 1 leaves E3 at the end and a cut of 2 leaves E3 81.
        std::string cutHead = head;
        // End the sample one or two bytes into ね.
        const std::size_t at = cutHead.rfind("ね");
        cutHead.resize(at + cut);
        // The padding goes in front, so the head is a full sample again while the cut character
        // stays its last bytes.
        cutHead.insert(0, FaceFileSniff::SampleSize - cutHead.size(), 'a');
        ASSERT_EQ(cutHead.size(), FaceFileSniff::SampleSize);
        EXPECT_EQ(FaceFileSniff::OfHead(cutHead, FaceFormat::Ime).looks, Looks::Utf8) << cut;
    }
    // Short of a full sample, a cut character is no UTF-8.
    const std::string shortHead = std::string("ねこ\r\n").substr(0, 8) + "\xE3\x81";
    // These 10 bytes are the whole head, so nothing can follow to complete E3 81. The CR rules out
    // LfLineEnds too, which leaves Right.
    EXPECT_EQ(FaceFileSniff::OfHead(shortHead, FaceFormat::Ime).looks, Looks::Right);
}

TEST(FaceFileSniffTest, LooksAtTheFileUpToTheSampleOnly)
{
    TempDir dir;
    std::string lfLines;
    // Runs until the lines are longer than the sample, so whatever is appended to them lies
    // outside it.
    while (lfLines.size() <= FaceFileSniff::SampleSize)
        lfLines += "neko\t(=^.^=)\n";
    const std::string path = dir.file("kao.txt");
    // The only CR comes after the sample. Were it read, the look would be Right.
    writeBytes(path, lfLines + "nezumi\t(:3)\r\n");
    const FaceFileSniff sniff = FaceFileSniff::OfFile(path, FaceFormat::Ime);
    EXPECT_EQ(sniff.looks, Looks::LfLineEnds);
    EXPECT_EQ(sniff.readBy, "Mozc");

    // The same lines in the other order put the CR inside the sample, and the hint goes away.
    writeBytes(path, "nezumi\t(:3)\r\n" + lfLines);
    EXPECT_FALSE(FaceFileSniff::OfFile(path, FaceFormat::Ime).Wrong());
    writeBytes(path, utf16File(u"ねこ\t(=^.^=)\r\n"));
    EXPECT_EQ(FaceFileSniff::OfFile(path, FaceFormat::Wxg).looks, Looks::Utf16);
}

TEST(FaceFileSniffTest, AFileThatCannotBeReadGivesNoHint)
{
    TempDir dir;
    EXPECT_FALSE(FaceFileSniff::OfFile(dir.file("missing.txt"), FaceFormat::Ime).Wrong());
    // A folder in place of a file.
    EXPECT_FALSE(FaceFileSniff::OfFile(dir.path(), FaceFormat::Ime).Wrong());
    // A FIFO in the file's place is not waited on.
    const std::string fifo = dir.file("fifo.txt");
    // Asserted, because without the FIFO the next check would only repeat the one for a missing
    // file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nothing opens the FIFO for writing, so a blocking open for reading would hang the test
    // instead of failing it.
    EXPECT_FALSE(FaceFileSniff::OfFile(fifo, FaceFormat::Ime).Wrong());
}

} // namespace
