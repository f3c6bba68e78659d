/*
 * Checks how the portal token is kept in its state file: a header line and then one line with the
 * token. Save writes that file and Load gives the token back, or an empty string for whatever does
 * not match the format exactly. A text that Load would not accept is turned down by Save with
 * false, while a write that fails throws.
 */
#include "core/state/PortalToken.h"

#include "core/io/FileError.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

TEST(PortalTokenTest, DefaultPathIsInTheStateFolder)
{
    ScopedEnvironment environment({"XDG_STATE_HOME"});
    ScopedEnvironment::set("XDG_STATE_HOME", "/s");
    EXPECT_EQ(PortalToken::DefaultPath(), "/s/nikoriba/portal-token");
}

TEST(PortalTokenTest, SavedTokenReadsBackAndReplacesTheOldOne)
{
    TempDir dir;
    // None of these folders exist yet, so the first Save has to make them; the mode check below
    // shows that the outermost is open to the user alone.
    const std::string path = dir.path() + "/state/nikoriba/portal-token";
    PortalToken token(path);
    EXPECT_EQ(token.Load(), "");
    ASSERT_TRUE(token.Save("a5c1-77f0"));
    EXPECT_EQ(readBytes(path), "# nikoriba portal token 1\na5c1-77f0\n");
    ASSERT_TRUE(token.Save("second"));
    EXPECT_EQ(PortalToken(path).Load(), "second");

    struct stat st {};
    ASSERT_EQ(::stat((dir.path() + "/state").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

struct FileCase {
    const char* name;
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
    std::string expected;
};

class PortalTokenFileTest : public testing::TestWithParam<FileCase>
{};

TEST_P(PortalTokenFileTest, ReadsOnlyItsOwnFormat)
{
    TempDir dir;
    writeBytes(dir.file("t"), GetParam().bytes);
    EXPECT_EQ(PortalToken(dir.file("t")).Load(), GetParam().expected);
}

const std::string kHeader = "# nikoriba portal token 1\n";

// The token is one line of printable ASCII without spaces, ended by a line feed. The text a c
// fails for its space, and MaxBytes characters pass where one more does not.
INSTANTIATE_TEST_SUITE_P(
    Files, PortalTokenFileTest,
    testing::Values(
        FileCase{"Token", kHeader + "abc\n", "abc"},
        FileCase{"Longest",
                 kHeader + std::string(PortalToken::MaxBytes, 'x') + "\n",
                 std::string(PortalToken::MaxBytes, 'x')},
        FileCase{"TooLong", kHeader + std::string(PortalToken::MaxBytes + 1, 'x') + "\n", ""},
        FileCase{"NoHeader", "abc\n", ""}, FileCase{"OtherHeader", "# nikoriba portal token 2\nabc\n", ""},
        FileCase{"NoEndOfLine", kHeader + "abc", ""}, FileCase{"TwoLines", kHeader + "abc\ndef\n", ""},
        FileCase{"Space", kHeader + "a c\n", ""}, FileCase{"NotAscii", kHeader + "a\xC3\xA9\n", ""},
        FileCase{"Empty", kHeader + "\n", ""}, FileCase{"EmptyFile", "", ""}),
    [](const testing::TestParamInfo<FileCase>& test) { return std::string(test.param.name); });

TEST(PortalTokenTest, FifoInItsPlaceIsNoToken)
{
    TempDir dir;
    // Opening a FIFO that has no writer for plain reading would block, so Load has to get past it
    // without waiting.
    ASSERT_EQ(::mkfifo(dir.file("t").c_str(), 0600), 0);
    EXPECT_EQ(PortalToken(dir.file("t")).Load(), "");
}

TEST(PortalTokenTest, TokenItCouldNotReadBackIsNotWritten)
{
    TempDir dir;
    PortalToken token(dir.file("t"));
    ASSERT_TRUE(token.Save("kept"));
    const std::vector<std::string> bad{
        "", "a b", "a\nb", "a\x7F", std::string(PortalToken::MaxBytes + 1, 'x')};
    for (const std::string& text : bad)
        EXPECT_FALSE(token.Save(text)) << text;
    EXPECT_EQ(token.Load(), "kept");
}

TEST(PortalTokenTest, FailedWriteThrowsAndWritesNothing)
{
    TempDir dir;
    writeBytes(dir.file("file"), "x");
    // A regular file stands where the path needs a folder, so none can be made there, not even by
    // root.
    PortalToken token(dir.file("file") + "/nikoriba/portal-token");
    EXPECT_THROW(token.Save("abc"), FileError);
    EXPECT_EQ(readBytes(dir.file("file")), "x");
}

} // namespace
