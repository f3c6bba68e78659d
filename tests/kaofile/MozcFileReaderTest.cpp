#include "core/kaofile/MozcFileReader.h"

#include "core/io/FileError.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16File.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <sys/stat.h>

namespace {

// The tests place their line ends and sizes by this value, so it has to follow the reader's block
// size. With another value they could still pass, but would no longer meet the end of a read.
constexpr std::size_t kBlock = 1 << 20;

// Asks eof before each readLine, so an empty file gives an empty list and not one empty line. Each
// line becomes a string of its own, independent of the reader.
std::vector<std::string> linesOf(const std::string& path)
{
    MozcFileReader reader(path);
    std::vector<std::string> lines;
    while (!reader.eof())
        lines.emplace_back(reader.readLine());
    return lines;
}

// The lines of a text by the rules: LF, CR LF and CR each end one; the end of
// the text ends the last line only when it is not empty.
std::vector<std::string> splitByRules(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find_first_of("\r\n", pos);
        // No line end is left, so the rest is the last line. It cannot be empty, as pos is still
        // below the size: "a\n" gives one line, not two.
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(pos));
            break;
        }
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
        // The LF of a CR LF is skipped, or it would count as an empty line. In "a\r\n\nb" the CR
        // at 1 moves pos to 2, the LF there moves it to 3, and the second LF then gives the empty
        // line between a and b. The size check comes first because a CR may be the last byte.
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

// The lines a scanner finds in the chunks, split the same way chunk by
// chunk; only the last chunk may end inside a line.
std::vector<std::string> linesFromChunks(const std::string& path)
{
    MozcFileReader reader(path);
    std::vector<std::string> lines;
    bool cutLine = false;
    // An empty chunk means the end of the file. The flag of a chunk is tested only once another
    // chunk follows, which is what lets the last one end without a line end. A chunk ending
    // between a CR and its LF passes that test, but the next chunk then starts with the LF and
    // yields an extra empty line, so the caller's comparison fails.
    for (std::string_view chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk()) {
        EXPECT_FALSE(cutLine) << "a chunk ended inside a line";
        cutLine = chunk.back() != '\n' && chunk.back() != '\r';
        for (std::string& line : splitByRules(chunk))
            lines.push_back(std::move(line));
    }
    return lines;
}

// One file and its lines: bytes go to the disk as they are, while lines are in UTF-8 without their
// line ends. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct LineCase {
    const char* name;
    // Makes a failure show the case by name instead of dumping its bytes.
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
    std::vector<std::string> lines;
};

class MozcLineTest : public testing::TestWithParam<LineCase>
{};

TEST_P(MozcLineTest, SplitsLikeTheRules)
{
    TempDir dir;
    const std::string path = dir.file("f.txt");
    writeBytes(path, GetParam().bytes);
    EXPECT_EQ(linesOf(path), GetParam().lines);
    EXPECT_EQ(linesFromChunks(path), GetParam().lines);
}

const std::u16string kWindowsExport = u"!Microsoft IME Dictionary Tool\r\n"
                                      u"!Version:\r\n"
                                      u"\r\n"
                                      u"ねこ\t(=^\u30FB^=)\t顔文字\r\n";
// The blank third row stays in the list as an empty line.
const std::vector<std::string> kWindowsLines{
    "!Microsoft IME Dictionary Tool", "!Version:", "", "ねこ\t(=^\u30FB^=)\t顔文字"};
// Rows as Mozc writes them, a Japanese reading first.
const std::u16string kMozcRows
    = u"ねこ\t(=^\u30FB^=)\t顔文字\t\r\nかおもじ\t(\u00B4\u30FC\uFF40)\t顔文字\t\r\n";
// The same rows as kMozcRows, in UTF-8, for the case that puts NULs in front of them.
const std::string kMozcUtf8 = "ねこ\t(=^\u30FB^=)\t顔文字\t\r\nかおもじ\t(\u00B4\u30FC\uFF40)\t顔文字\t\r\n";
// The TAB at the end of a row belongs to the line; only the CR LF is dropped.
const std::vector<std::string> kMozcLines{"ねこ\t(=^\u30FB^=)\t顔文字\t",
                                          "かおもじ\t(\u00B4\u30FC\uFF40)\t顔文字\t"};

INSTANTIATE_TEST_SUITE_P(
    Files, MozcLineTest,
    testing::Values(
        LineCase{"Empty", "", {}}, LineCase{"Lf", "a\nb\n", {"a", "b"}},
        LineCase{"CrLf", "a\r\nb\r\n", {"a", "b"}}, LineCase{"LoneCr", "a\rb\r", {"a", "b"}},
        LineCase{"Mixed", "a\r\n\nb\r\rc\n\rd", {"a", "", "b", "", "c", "", "d"}},
        LineCase{"NoFinalLineEnd", "a\nb", {"a", "b"}}, LineCase{"OnlyLineEnd", "\r\n", {""}},
        LineCase{"CtrlZIsOrdinary", "a\x1A\nb\x1A", {"a\x1A", "b\x1A"}},
        LineCase{"NulPasses", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        LineCase{"InvalidUtf8Passes", "\xFF\x80\xE3\x81\n\xC0", {"\xFF\x80\xE3\x81", "\xC0"}},
        LineCase{"Utf8MarkSkipped", "\xEF\xBB\xBF#c\na", {"#c", "a"}},
        LineCase{"Utf8MarkAlone", "\xEF\xBB\xBF", {}},
        LineCase{"Utf8MarkOnlyAtTheStart",
                 "a\n\xEF\xBB\xBF"
                 "b",
                 {"a",
                  "\xEF\xBB\xBF"
                  "b"}},
        LineCase{"Utf8MarkCutShort", "\xEF\xBB", {"\xEF\xBB"}},
        LineCase{"Utf16LeWindowsExport", utf16File(kWindowsExport), kWindowsLines},
        LineCase{"Utf16BeWindowsExport", utf16File(kWindowsExport, true), kWindowsLines},
        LineCase{"Utf16MarkAlone", "\xFF\xFE", {}},
        LineCase{"Utf16SurrogatePair", utf16File(u"\U00020BB7\t\U0001F600\n"), {"\U00020BB7\t\U0001F600"}},
        LineCase{"Utf16LoneSurrogatesMarked",
                 utf16File(u"a\xDC00"
                           u"b\xD800\n\xD800"),
                 {"a\uFFFDb\uFFFD", "\uFFFD"}},
        LineCase{"Utf16OddLastByteMarked", utf16File(u"a\n") + "b", {"a", "\uFFFD"}},
        LineCase{"Utf16PairCutOffAtTheEndMarkedOnce", utf16File(u"a\xD800") + "\x16", {"a\uFFFD"}},
        LineCase{"Utf16MarkThenOddByte", "\xFE\xFF\x30", {"\uFFFD"}},
        LineCase{"Utf16MarkInsideUtf8Stays", "a\n\xFF\xFE", {"a", "\xFF\xFE"}},
        // Without a mark, UTF-16 is told by the NULs of its ASCII units.
        LineCase{"Utf16LeWithoutMark", utf16Units(kWindowsExport), kWindowsLines},
        LineCase{"Utf16BeWithoutMark", utf16Units(kWindowsExport, true), kWindowsLines},
        LineCase{"Utf16LeWithoutMarkReadingFirst", utf16Units(kMozcRows), kMozcLines},
        LineCase{"Utf16BeWithoutMarkReadingFirst", utf16Units(kMozcRows, true), kMozcLines},
        LineCase{"Utf16WithoutMarkShort", utf16Units(u"a\tb\n"), {"a\tb"}},
        // Only the first bytes are looked at: an odd byte at the end of a
        // longer file is a unit cut short, not a sign of UTF-8.
        LineCase{"Utf16WithoutMarkOddLengthPastTheSample",
                 utf16Units(kWindowsExport) + "x",
                 [] {
                     std::vector<std::string> lines = kWindowsLines;
                     lines.emplace_back("\uFFFD");
                     return lines;
                 }()},
        LineCase{"Utf16WithoutMarkPairAndLoneSurrogate",
                 utf16Units(u"\U00020BB7\t\xDC00\t\n\n", true),
                 {"\U00020BB7\t\uFFFD\t", ""}},
        // A NUL or two in UTF-8 text, even where UTF-16 would have them.
        LineCase{
            "Utf8TwoNulsLikeLittleEndian", std::string("a\0b\0c\td\n", 8), {std::string("a\0b\0c\td", 7)}},
        LineCase{
            "Utf8TwoNulsLikeBigEndian", std::string("\0a\0b\tc\nd", 8), {std::string("\0a\0b\tc", 6), "d"}},
        LineCase{"Utf8TwoNulsInALongFile",
                 std::string("x\0y\0", 4) + kMozcUtf8,
                 [] {
                     std::vector<std::string> lines = kMozcLines;
                     lines[0] = std::string("x\0y\0", 4) + lines[0];
                     return lines;
                 }()},
        // Whole units only, and none of two NULs.
        LineCase{"OddLengthStaysBytes",
                 utf16Units(u"a\tb\nc\n") + "x",
                 {std::string("a\0\t\0b\0", 6), std::string("\0c\0", 3), std::string("\0x", 2)}},
        LineCase{"TwoNulUnitStaysBytes",
                 std::string(2, '\0') + utf16Units(u"a\tb\nc\n"),
                 {std::string("\0\0a\0\t\0b\0", 8), std::string("\0c\0", 3), std::string(1, '\0')}}),
    [](const testing::TestParamInfo<LineCase>& test) { return std::string(test.param.name); });

// Random files several blocks long, as UTF-8 and as UTF-16 of both byte
// orders, with and without a mark: every line end, surrogate pair and CR LF may fall on the end of a
// read.
TEST(MozcFileReader, AgreesWithTheRulesOnLongFiles)
{
    struct Piece {
        std::string utf8;
        std::u16string utf16;
    };
    // Each piece is the same text in both encodings, so one list of expected lines serves all the
    // files of a round. No piece starts with a low surrogate; one that did could pair up with the
    // lone high surrogate and make its U+FFFD wrong.
    const std::vector<Piece> pieces{
        {"a", u"a"},
        {"ね", u"ね"},
        {"\U00020BB7", u"\U00020BB7"},
        {"\t", u"\t"},
        {"\r\n", u"\r\n"},
        {"\r", u"\r"},
        {"\n", u"\n"},
        {"\x1A", u"\x1A"},
        {"\uFFFD", u"\xD800"}, // a high surrogate with no pair after it
    };
    // The seed is fixed and the numbers are used without a library distribution, whose results may
    // differ between libraries, so each run builds the same files.
    std::mt19937 random(31337);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 4; ++round) {
        std::string text;
        std::u16string units;
        // From two blocks to just under three, counted in UTF-8 bytes. The last run may go past
        // this by up to 15 bytes, as a run is at most four pieces of four bytes.
        const std::size_t size = 2 * kBlock + random() % kBlock;
        while (text.size() < size) {
            // Short runs of each piece, so CR LF and pairs come in crowds.
            const Piece& piece = pieces[random() % pieces.size()];
            for (unsigned n = 1 + random() % 4; n > 0; --n) {
                text += piece.utf8;
                units += piece.utf16;
            }
        }
        // Splits the finished text, as a CR piece followed by an LF piece makes one line end that
        // the single pieces do not show.
        const std::vector<std::string> expected = splitByRules(text);
        const std::vector<std::pair<std::string, std::string>> files{
            {"UTF-8", text},
            {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
            {"UTF-16 LE", utf16File(units)},
            {"UTF-16 BE", utf16File(units, true)},
            {"UTF-16 LE without its mark", utf16Units(units)},
            {"UTF-16 BE without its mark", utf16Units(units, true)},
        };
        for (const auto& [name, bytes] : files) {
            writeBytes(path, bytes);
            ASSERT_EQ(linesOf(path), expected) << name << ", round " << round;
            ASSERT_EQ(linesFromChunks(path), expected) << name << ", round " << round;
        }
    }
}

// A CR whose LF may come only with the next read, and a surrogate pair cut by
// it, at each offset around where the first reads end.
TEST(MozcFileReader, LineEndsAndPairsAroundTheFirstReads)
{
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (const std::size_t end : {kBlock / 4, kBlock}) {
        for (std::size_t at = end - 3; at <= end + 3; ++at) {
            // The CR is byte number at, counted from one. When at equals end, it is the last byte
            // before the boundary and its LF the first one after.
            const std::string first(at - 1, 'a');
            writeBytes(path, first + "\r\nb\rc");
            const std::vector<std::string> expected{first, "b", "c"};
            EXPECT_EQ(linesOf(path), expected) << "CR at " << at;
            EXPECT_EQ(linesFromChunks(path), expected) << "CR at " << at;
        }
    }
    // UTF-16 is read a quarter block at a time.
    for (std::size_t units = kBlock / 8 - 6; units <= kBlock / 8 + 6; ++units) {
        // A quarter block holds 131072 units. Without a mark, 131071 letters put that boundary
        // inside the first pair, 131069 put it between CR and LF, and 131067 inside the second
        // pair. A mark moves everything on by one unit, which the range of six either way also
        // covers.
        const std::u16string text = std::u16string(units, u'a') + u"\U00020BB7\r\n\U00020BB7";
        const std::vector<std::string> expected{std::string(units, 'a') + "\U00020BB7", "\U00020BB7"};
        for (const bool marked : {true, false}) {
            writeBytes(path, marked ? utf16File(text) : utf16Units(text));
            EXPECT_EQ(linesOf(path), expected) << units << " units first, marked " << marked;
            EXPECT_EQ(linesFromChunks(path), expected) << units << " units first, marked " << marked;
        }
    }
}

TEST(MozcFileReader, LongLineAcrossBlocks)
{
    // Longer than three blocks, so the line has to be put together from several reads. readChunk
    // must also hand it out whole, because linesFromChunks fails when a chunk other than the last
    // ends inside a line.
    const std::string longLine(3 * kBlock + 17, 'b');
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    writeBytes(path, "a\n" + longLine + "\rc");
    const std::vector<std::string> expected{"a", longLine, "c"};
    EXPECT_EQ(linesOf(path), expected);
    EXPECT_EQ(linesFromChunks(path), expected);
}

TEST(MozcFileReader, FailsAsTheOtherReaderDoes)
{
    TempDir dir;
    ::mkdir(dir.file("folder").c_str(), 0700);
    // A missing file, a file in a missing folder and a folder opened as a file each have a message
    // of their own.
    const std::pair<std::string, std::string> cases[] = {
        {"missing.txt", "ﾌｧｲﾙが見つかりません"},
        {"nofolder/k.txt", "不正なﾌｧｲﾙ名です"},
        {"folder", "ﾌｧｲﾙへのｱｸｾｽが拒否されました"},
    };
    for (const auto& [name, message] : cases) {
        try {
            MozcFileReader reader(dir.file(name));
            // The constructor and this call are both inside the try, so the error may come at
            // either. A case without an error is recorded and the loop goes on to the next.
            reader.eof();
            ADD_FAILURE() << "no error for " << name;
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), message.c_str()) << name;
        }
    }
}

} // namespace
