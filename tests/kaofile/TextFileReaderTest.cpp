/*
 * Checks how a text file is cut into lines and which message a failed open gives. Each line test
 * writes exact bytes to a temporary file and reads them twice, line by line and in chunks; both
 * ways must give the same list. Lines end at CR plus at most one LF, and Ctrl-Z ends the file. The
 * error tests compare the exception's text for paths that cannot be read.
 */
#include "core/kaofile/TextFileReader.h"

#include "core/io/FileError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Asks eof() before each readLine(), so an empty file gives no line and a final line end adds
// none: "\r\n" alone gives one empty line, not two.
std::vector<std::string> linesOf(const std::string& path)
{
    TextFileReader reader(path);
    std::vector<std::string> lines;
    while (!reader.eof())
        lines.emplace_back(reader.readLine());
    return lines;
}

// Splits the chunks the way a scanner does: a line starts at a chunk start
// and after every CR, skipping one LF right after it.
std::vector<std::string> linesFromChunks(const std::string& path)
{
    TextFileReader reader(path);
    std::vector<std::string> lines;
    // Nothing is carried over between chunks, so the results match only if no chunk stops inside a
    // line or between CR and LF; a cut there would give extra or altered lines.
    for (std::string_view chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk()) {
        std::size_t pos = 0;
        while (pos < chunk.size()) {
            const auto cr = chunk.find('\r', pos);
            const auto stop = cr == std::string_view::npos ? chunk.size() : cr;
            lines.emplace_back(chunk.substr(pos, stop - pos));
            // Without a CR this lands past the chunk's end and stops the loop. In "a\r\r\nb" it
            // gives 2, then 3, where the LF moves it to 4.
            pos = stop + 1;
            if (cr != std::string_view::npos && pos < chunk.size() && chunk[pos] == '\n')
                ++pos;
        }
    }
    return lines;
}

struct LineCase {
    const char* name;
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
    std::vector<std::string> lines;
};

class LineRulesTest : public testing::TestWithParam<LineCase>
{};

TEST_P(LineRulesTest, SplitsLikeTheRules)
{
    TempDir dir;
    const std::string path = dir.file("f.txt");
    writeBytes(path, GetParam().bytes);
    EXPECT_EQ(linesOf(path), GetParam().lines);
    EXPECT_EQ(linesFromChunks(path), GetParam().lines);
}

// A hex escape takes in every hex digit after it, so the literals break after \x1A. The NUL case
// passes a length because a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, LineRulesTest,
    testing::Values(
        LineCase{"Empty", "", {}}, LineCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        LineCase{"LoneCr", "a\rb\r", {"a", "b"}}, LineCase{"LoneLfStaysInLine", "a\nb\n", {"a\nb\n"}},
        LineCase{"NoFinalLineEnd", "a\r\nb", {"a", "b"}},
        LineCase{"TwoLineEndsGiveEmptyLast", "a\r\n\r\n", {"a", ""}},
        LineCase{"CrLfLf", "a\r\n\nb", {"a", "\nb"}}, LineCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        LineCase{"CtrlZEndsFile",
                 "a\r\nb\x1A"
                 "c\r\nd\r\n",
                 {"a", "b"}},
        LineCase{"CtrlZFirst",
                 "\x1A"
                 "abc",
                 {}},
        LineCase{"CtrlZAfterLineEnd", "a\r\n\x1A\r\nb", {"a"}}, LineCase{"OnlyLineEnd", "\r\n", {""}},
        LineCase{"NulPasses", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}}),
    [](const testing::TestParamInfo<LineCase>& test) { return std::string(test.param.name); });

TEST(TextFileReader, LinesAcrossBlockBoundaries)
{
    // CR LF split across the first block boundary, and one line far longer
    // than a block.
    const std::size_t block = 1 << 20;
    // Puts the CR at offset block - 1, the last byte of the first block, and the LF at offset
    // block.
    std::string first(block - 1, 'a');
    std::string longLine(3 * block + 17, 'b');
    const std::string bytes = first + "\r\n" + longLine + "\rc\r\n";
    TempDir dir;
    const std::string path = dir.file("big.txt");
    writeBytes(path, bytes);
    const std::vector<std::string> expected{first, longLine, "c"};
    EXPECT_EQ(linesOf(path), expected);
    EXPECT_EQ(linesFromChunks(path), expected);
}

// A Ctrl-Z on either side of the first block's end, and right after a CR
// whose LF starts the next block: the first one ends the file in every way
// of reading it.
TEST(TextFileReader, CtrlZAroundTheFirstBlockEnd)
{
    const std::size_t block = 1 << 20;
    const std::string first(block - 3, 'a');
    TempDir dir;
    const std::string path = dir.file("big.txt");
    // Before the insertion the CRs are at block - 3 and block. Ctrl-Z goes in front of each byte
    // from the last "a" on and, at block + 3, after the "c".
    for (std::size_t at = block - 4; at <= block + 3; ++at) {
        std::string bytes = first + "\r\n" + "b\r\n" + "c";
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), '\x1A');
        writeBytes(path, bytes);
        std::vector<std::string> expected;
        // Only the bytes before Ctrl-Z count. At block - 2 they end in a bare CR, which closes the
        // line without adding an empty one.
        for (std::string_view rest(bytes.data(), bytes.find('\x1A')); !rest.empty();) {
            const auto cr = rest.find('\r');
            expected.emplace_back(rest.substr(0, cr));
            rest.remove_prefix(cr == std::string_view::npos ? rest.size() : cr + 1);
            if (!rest.empty() && rest.front() == '\n')
                rest.remove_prefix(1);
        }
        EXPECT_EQ(linesOf(path), expected) << "Ctrl-Z at " << at;
        EXPECT_EQ(linesFromChunks(path), expected) << "Ctrl-Z at " << at;
    }
}

struct OpenErrorCase {
    const char* name;
    friend void PrintTo(const OpenErrorCase& c, std::ostream* os) { *os << c.name; }
    std::string relativePath; // inside the test folder
    std::string message;
};

class OpenErrorTest : public testing::TestWithParam<OpenErrorCase>
{};

TEST_P(OpenErrorTest, MapsCauseToMessage)
{
    TempDir dir;
    writeBytes(dir.file("plain"), "x");
    ::mkdir(dir.file("folder").c_str(), 0700);
    const std::string path = dir.file(GetParam().relativePath);
    try {
        TextFileReader reader(path);
        // Inside the try, so an error from either the constructor or eof() counts.
        reader.eof();
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), GetParam().message.c_str());
    }
}

// open() sets ENOENT for both missing.txt and nofolder/k.txt, so the errno value alone cannot tell
// these two messages apart.
INSTANTIATE_TEST_SUITE_P(
    Causes, OpenErrorTest,
    testing::Values(OpenErrorCase{"MissingFile", "missing.txt", "ﾌｧｲﾙが見つかりません"},
                    OpenErrorCase{"MissingFolder", "nofolder/k.txt", "不正なﾌｧｲﾙ名です"},
                    OpenErrorCase{"FileAsFolder", "plain/k.txt", "不正なﾌｧｲﾙ名です"},
                    OpenErrorCase{"FolderAsFile", "folder", "ﾌｧｲﾙへのｱｸｾｽが拒否されました"}),
    [](const testing::TestParamInfo<OpenErrorCase>& test) { return std::string(test.param.name); });

TEST(TextFileReader, PermissionDenied)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    TempDir dir;
    const std::string path = dir.file("locked.txt");
    writeBytes(path, "x");
    ::chmod(path.c_str(), 0);
    EXPECT_THROW(
        {
            try {
                TextFileReader reader(path);
            } catch (const FileError& e) {
                EXPECT_STREQ(e.what(), "ﾌｧｲﾙへのｱｸｾｽが拒否されました");
                // Passed on for EXPECT_THROW to see; swallowed here, the test would fail even with
                // the right text.
                throw;
            }
        },
        FileError);
}

TEST(FileError, OtherCausesCarryTheirNumber)
{
    // EIO and ENOSPC share a general text that ends in the errno value, while EMFILE has its own
    // text without a number.
    EXPECT_STREQ(FileError::fromErrno(EIO, "/x").what(), "I/O ｴﾗｰ (5)");
    EXPECT_STREQ(FileError::fromErrno(EMFILE, "/x").what(), "ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます");
    EXPECT_STREQ(FileError::fromErrno(ENOSPC, "/x").what(), "I/O ｴﾗｰ (28)");
}

} // namespace
