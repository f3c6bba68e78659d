#include "core/kaofile/FaceIndex.h"

#include "core/collection/LiveCollection.h"
#include "core/io/FileError.h"
#include "tests/support/CoarseTimesFolder.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

std::vector<std::string> lookup(LiveCollection& live, const std::string& yomi)
{
    std::vector<std::string> faces;
    live.ForEachKaoOf(yomi, [&](std::string_view kao) { faces.emplace_back(kao); });
    return faces;
}

// Long enough for any file time taken at a write to be in the past.
void waitForTheClock()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

TEST(FaceIndex, KeptWhileTheFileIsUnchanged)
{
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    writeBytes(path, "kao\tA\tn\r\n");
    waitForTheClock();
    LiveCollection::Files files{path, FaceFormat::Ime, {}};
    LiveCollection live([&] { return files; }, "C");
    const auto first = live.Index();
    EXPECT_EQ(live.Index(), first);
    // Another format is another reading of the file.
    files.format = FaceFormat::Wxg;
    EXPECT_NE(live.Index(), first);
}

struct Change {
    const char* name;
    friend void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }
    // Changes the file at path, whose old times are given.
    void (*apply)(const std::string& path, const struct stat& before);
};

class FaceIndexChange : public testing::TestWithParam<Change>
{};

// The old face A, then whatever the change leaves: the next look-up shows
// it, though the size and the modification time may be as before.
TEST_P(FaceIndexChange, NextLookUpSeesTheChange)
{
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    LiveCollection live(LiveCollection::Files{path, FaceFormat::Ime, {}}, "C");
    writeBytes(path, "kao\tA\tn\r\n");
    waitForTheClock();
    ASSERT_EQ(lookup(live, "kao"), std::vector<std::string>{"A"});
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    waitForTheClock();
    GetParam().apply(path, before);
    EXPECT_EQ(lookup(live, "kao"), std::vector<std::string>{"B"});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FaceIndexChange,
    testing::Values(
        Change{"SameSizeOldModificationTime",
               [](const std::string& path, const struct stat& before) {
                   writeBytes(path, "kao\tB\tn\r\n");
                   const timespec times[2] = {before.st_atim, before.st_mtim};
                   ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
               }},
        Change{"ReplacedByRename",
               [](const std::string& path, const struct stat&) {
                   writeBytes(path + ".new", "kao\tB\tn\r\n");
                   ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
               }},
        Change{"Grown",
               [](const std::string& path, const struct stat&) { writeBytes(path, "kao\tB\tlonger\r\n"); }},
        Change{"Shrunk",
               [](const std::string& path, const struct stat&) { writeBytes(path, "kao\tB\t\r\n"); }}),
    [](const testing::TestParamInfo<Change>& test) { return std::string(test.param.name); });

// Writes of the same size right after a look-up, within one tick of the
// clock that stamps file times: each is seen all the same. Only where the
// rewrites share their change times does the look-up have to tell them
// apart by the tick.
TEST(FaceIndex, ChangesWithinOneClockTickAreSeen)
{
    const CoarseTimesFolder dir;
    if (!dir.unavailable().empty())
        GTEST_SKIP() << dir.unavailable();
    const std::string path = dir.file("kao.txt");
    LiveCollection live(LiveCollection::Files{path, FaceFormat::Ime, {}}, "C");
    for (char face = 'A'; face <= 'Z'; ++face) {
        writeBytes(path, std::string("kao\t") + face + "\tn\r\n");
        ASSERT_EQ(lookup(live, "kao"), std::vector<std::string>{std::string(1, face)});
    }
}

TEST(FaceIndex, AFileThatWentAwayFails)
{
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    LiveCollection live(LiveCollection::Files{path, FaceFormat::Ime, {}}, "C");
    writeBytes(path, "kao\tA\tn\r\n");
    ASSERT_EQ(lookup(live, "kao"), std::vector<std::string>{"A"});
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_THROW(lookup(live, "kao"), FileError);
}

} // namespace
