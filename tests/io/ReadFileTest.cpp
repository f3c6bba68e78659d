/*
 * Checks three file readers against files built in a temporary folder: one that refuses content
 * past a cap, one that cuts it there, and one with no cap. The table-driven test gives the two
 * capped readers the same path and cap, so each case shows where they part. Two plain tests then
 * use 200000 bytes, far more than the table's few. Results are errno values, with 0 for success,
 * and a failed read must leave the output string empty.
 */
#include "core/io/ReadFile.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace {

// The case contents are sized around this: "12345678" just fits and "123456789" is one byte too
// long, so changing it means changing them.
constexpr std::size_t kCap = 8;

struct BoundedCase {
    const char* name;
    friend void PrintTo(const BoundedCase& c, std::ostream* os) { *os << c.name; }
    // A plain function pointer, so the lambdas in the table can capture nothing and get the path
    // as their argument.
    void (*prepare)(const std::string& path);
    int error;
    std::string bytes;
    // What ReadFileHead gives of it with the same cap.
    int headError;
    std::string head;
};

class ReadFileUpToTest : public testing::TestWithParam<BoundedCase>
{};

TEST_P(ReadFileUpToTest, ReadsOnlyARegularFileWithinTheCap)
{
    TempDir dir;
    const std::string path = dir.file("f");
    GetParam().prepare(path);
    // Filled beforehand so that a reader which fails, or finds an empty file, must clear the
    // string to pass.
    std::string out = "left over";
    EXPECT_EQ(ReadFileUpTo(path, kCap, out), GetParam().error);
    EXPECT_EQ(out, GetParam().bytes);
    out = "left over";
    EXPECT_EQ(ReadFileHead(path, kCap, out), GetParam().headError);
    EXPECT_EQ(out, GetParam().head);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadFileUpToTest,
    testing::Values(
        BoundedCase{"Missing", [](const std::string&) {}, ENOENT, "", ENOENT, ""},
        BoundedCase{"Empty", [](const std::string& p) { writeBytes(p, ""); }, 0, "", 0, ""},
        BoundedCase{"AtTheCap",
                    [](const std::string& p) { writeBytes(p, "12345678"); },
                    0,
                    "12345678",
                    0,
                    "12345678"},
        BoundedCase{"OneByteOver",
                    [](const std::string& p) { writeBytes(p, "123456789"); },
                    EFBIG,
                    "",
                    0,
                    "12345678"},
        BoundedCase{"Folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, EINVAL, "", EINVAL, ""},
        BoundedCase{"Fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, EINVAL, "", EINVAL, ""},
        BoundedCase{"LinkToAFile",
                    [](const std::string& p) {
                        writeBytes(p + ".real", "linked");
                        std::filesystem::create_symlink(p + ".real", p);
                    },
                    0,
                    "linked",
                    0,
                    "linked"}),
    [](const testing::TestParamInfo<BoundedCase>& test) { return std::string(test.param.name); });

TEST(ReadFileUpTo, ReadsOverAReadBlock)
{
    TempDir dir;
    const std::string path = dir.file("f");
    const std::string bytes(200000, 'k');
    writeBytes(path, bytes);
    std::string out;
    EXPECT_EQ(ReadFileUpTo(path, bytes.size(), out), 0);
    EXPECT_EQ(out, bytes);
    // The string still holds all 200000 bytes here, so this also shows that a refusal empties it.
    EXPECT_EQ(ReadFileUpTo(path, bytes.size() - 1, out), EFBIG);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ReadFileHead(path, 150000, out), 0);
    EXPECT_EQ(out, bytes.substr(0, 150000));
}

TEST(ReadWholeFile, ReadsAnySizeAndTellsAMissingFile)
{
    TempDir dir;
    const std::string path = dir.file("f");
    std::string out = "left over";
    EXPECT_EQ(ReadWholeFile(path, out), ENOENT);
    EXPECT_EQ(out, "");
    // 0x81 alone is not valid UTF-8, so the bytes must come back undecoded.
    const std::string bytes(200000, '\x81');
    writeBytes(path, bytes);
    EXPECT_EQ(ReadWholeFile(path, out), 0);
    EXPECT_EQ(out, bytes);
}

} // namespace
