/*
 * Checks the phrase file QuickPhraseFeed writes for fcitx5, and when it calls the reload callback.
 * A table of cases fixes the exact bytes and counts, and reads the lines back as fcitx5 would. The
 * remaining tests work on a temporary folder: Send puts the file in place and then reloads,
 * Withdraw removes it and reloads, and a write that fails must leave the number of reloads
 * unchanged. The callback may be null where a test has no interest in it.
 */
#include "core/feed/quickphrase/QuickPhraseFeed.h"

#include "core/export/ExportError.h"
#include "core/io/NikoribaError.h"
#include "tests/support/FcitxPhraseReader.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/UsualUmask.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
    // instead of its raw bytes.
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
    std::vector<FeedFace> faces;
    std::string lines; // after the first line
    // The two counts need not add up to the number of faces: a repeated face under one key is in
    // neither, as OneKeyOnce shows with three faces, two sent and none left out.
    std::size_t sent;
    std::size_t leftOut;
};

class QuickPhraseFeedFileTest : public testing::TestWithParam<FileCase>
{};

// The bytes of the file; each line after the first reads back under both
// of fcitx5's readers as a face sent.
TEST_P(QuickPhraseFeedFileTest, WritesTheLines)
{
    TempDir dir;
    const std::string path = dir.file("quickphrase.d/nikoriba.mb");
    QuickPhraseFeed feed(nullptr, path);
    const FeedReport report = feed.Send(GetParam().faces);
    const std::string bytes = readBytes(path);
    EXPECT_EQ(bytes, "#nikoriba\n" + GetParam().lines);
    EXPECT_EQ(report.sent, GetParam().sent);
    EXPECT_EQ(report.leftOut, GetParam().leftOut);
    EXPECT_FALSE(report.deferred);
    for (const FcitxPhraseReader reader : {FcitxPhraseReader::Unescaping, FcitxPhraseReader::Literal}) {
        std::stringstream in(bytes);
        std::string line;
        std::getline(in, line);
        // The heading must not turn into a phrase under either reader.
        EXPECT_EQ(fcitxReads(line, reader), std::nullopt);
        std::size_t lines = 0;
        while (std::getline(in, line)) {
            ++lines;
            const auto phrase = fcitxReads(line, reader);
            // Stops here on failure, because phrase is dereferenced next.
            ASSERT_TRUE(phrase) << line;
            // Only the face is looked up; the key and the order are already fixed by the
            // comparison of bytes above.
            EXPECT_NE(std::find_if(GetParam().faces.begin(),
                                   GetParam().faces.end(),
                                   [&](const FeedFace& face) { return face.face == phrase->second; }),
                      GetParam().faces.end())
                << line;
        }
        // A face with a line feed must stay on one line: the Escaped case sends three faces and
        // must give three lines.
        EXPECT_EQ(lines, GetParam().sent);
    }
}

// Inner spaces alone bring no quotes, as ( ^ ^ ) shows, while the faces in Escaped are quoted with
// backslash escapes. The category never reaches the file. In LeftOut the kanji reading, the face
// with a NUL and the empty face go, and full-width ＯＫ becomes the key OK; the NUL face needs its
// length given, or it would be cut to "a".
INSTANTIATE_TEST_SUITE_P(
    Faces, QuickPhraseFeedFileTest,
    testing::Values(
        FileCase{"Nothing", {}, "", 0, 0},
        // In the order given: favourites lead their reading.
        FileCase{"InOrder",
                 {{"ねこ", "(=^・^=)", "動物"}, {"ねこ", "=^.^=", "動物"}, {"わらい", "( ^ ^ )", ""}},
                 "neko (=^・^=)\nneko =^.^=\nwarai ( ^ ^ )\n",
                 3,
                 0},
        FileCase{
            "Escaped",
            {{"ばんざい", "\\(^o^)/", "a"}, {"ばんざい", "(^o^)\n(^o^)", "a"}, {"ばんざい", " \"^^\" ", "a"}},
            "banzai \"\\\\(^o^)/\"\nbanzai \"(^o^)\\n(^o^)\"\nbanzai \" \\\"^^\\\" \"\n",
            3,
            0},
        // ネコ and ねこ have one key: each face once under it.
        FileCase{"OneKeyOnce",
                 {{"ネコ", "(=^・^=)", "a"}, {"ねこ", "(=^・^=)", "b"}, {"ねこ", "=^.^=", "b"}},
                 "neko (=^・^=)\nneko =^.^=\n",
                 2,
                 0},
        FileCase{"LeftOut",
                 {{"猫", "=^.^=", "a"},
                  {"ねこ", std::string("a\0b", 3), "a"},
                  {"ねこ", "", "a"},
                  {"ＯＫ", "b", ""}},
                 "OK b\n",
                 1,
                 3}),
    [](const testing::TestParamInfo<FileCase>& test) { return std::string(test.param.name); });

// Counts direct children, hidden ones too, so a leftover temporary file shows whatever its name.
// The folder must exist, or the iterator throws.
std::size_t entriesIn(const std::string& folder)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(QuickPhraseFeed, MakesItsFoldersOnlyWhenSending)
{
    TempDir dir;
    // The modes checked below depend on the umask: 0755 is 0777 without the bits of 022.
    UsualUmask mask;
    const std::string path = dir.file("data/fcitx5/data/quickphrase.d/nikoriba.mb");
    int reloads = 0;
    QuickPhraseFeed feed([&] { ++reloads; }, path);
    EXPECT_EQ(feed.Key(), "QuickPhrase");
    EXPECT_EQ(feed.Where(), path);
    feed.Found();
    EXPECT_EQ(entriesIn(dir.path()), 0u);
    EXPECT_EQ(reloads, 0);

    feed.Send({{"ねこ", "f1", ""}});
    EXPECT_EQ(readBytes(path), "#nikoriba\nneko f1\n");
    EXPECT_EQ(reloads, 1);
    // Each missing level is looked at, not just the last, since Send has to make the parents as
    // well.
    for (const std::string folder :
         {"data", "data/fcitx5", "data/fcitx5/data", "data/fcitx5/data/quickphrase.d"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.file(folder).c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << folder;
    }
}

// A reader that has the old file open keeps reading the old file whole.
TEST(QuickPhraseFeed, ReplacesTheFileAsAWhole)
{
    TempDir dir;
    const std::string path = dir.file("quickphrase.d/nikoriba.mb");
    QuickPhraseFeed feed(nullptr, path);
    feed.Send({{"ねこ", "f1", ""}});
    // The second name keeps hold of the old file, as an open reader would. Had Send written in
    // place, the new text would show under both names.
    ASSERT_EQ(::link(path.c_str(), dir.file("old").c_str()), 0);
    feed.Send({{"ねこ", "f2", ""}, {"いぬ", "f3", ""}});
    EXPECT_EQ(readBytes(dir.file("old")), "#nikoriba\nneko f1\n");
    EXPECT_EQ(readBytes(path), "#nikoriba\nneko f2\ninu f3\n");
    EXPECT_EQ(entriesIn(dir.file("quickphrase.d")), 1u);
}

TEST(QuickPhraseFeed, AFailedWriteNamesTheFileAndReloadsNothing)
{
    TempDir dir;
    // A plain file stands where the folder should be, so the path cannot be made and the cause is
    // ENOTDIR.
    writeBytes(dir.file("quickphrase.d"), "a file where the folder goes");
    const std::string path = dir.file("quickphrase.d/nikoriba.mb");
    int reloads = 0;
    QuickPhraseFeed feed([&] { ++reloads; }, path);
    try {
        feed.Send({{"ねこ", "f1", ""}});
        ADD_FAILURE() << "no error";
    } catch (const ExportError& error) {
        EXPECT_EQ(std::string(error.what()), path + " に書き込めません。\n" + ExportError::Cause(ENOTDIR));
    }
    EXPECT_EQ(reloads, 0);
}

// A full disk leaves the earlier file, and nothing beside it, and asks
// fcitx5 for nothing.
TEST(QuickPhraseFeed, AFullDiskLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("quickphrase.d/nikoriba.mb");
    int reloads = 0;
    QuickPhraseFeed feed([&] { ++reloads; }, path);
    feed.Send({{"ねこ", "f1", ""}});
    std::vector<FeedFace> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({"ねこ", "face" + std::to_string(i), ""});
    {
        // The first file has 10 + 8 = 18 bytes and fits. The new one has 200 lines of at least 11
        // bytes, far over 64, so the write fails with EFBIG.
        FileSizeLimit limit(64);
        try {
            feed.Send(many);
            ADD_FAILURE() << "the send succeeded";
        } catch (const ExportError& error) {
            EXPECT_EQ(std::string(error.what()), path + " に書き込めません。\n" + ExportError::Cause(EFBIG));
        }
    }
    EXPECT_EQ(readBytes(path), "#nikoriba\nneko f1\n");
    EXPECT_EQ(entriesIn(dir.file("quickphrase.d")), 1u);
    // The one reload belongs to the first Send.
    EXPECT_EQ(reloads, 1);
}

// A reload that fails is told, and the file stays for fcitx5's next start.
TEST(QuickPhraseFeed, AFailedReloadIsToldAfterTheWrite)
{
    TempDir dir;
    const std::string path = dir.file("nikoriba.mb");
    // The callback throws only after the file is in place, and the error passes through Send to
    // the caller.
    QuickPhraseFeed feed([] { throw NikoribaError("reload failed"); }, path);
    EXPECT_THROW(feed.Send({{"ねこ", "f1", ""}}), NikoribaError);
    EXPECT_EQ(readBytes(path), "#nikoriba\nneko f1\n");
}

TEST(QuickPhraseFeed, WithdrawRemovesOurFileOnly)
{
    TempDir dir;
    const std::string folder = dir.file("quickphrase.d");
    const std::string path = folder + "/nikoriba.mb";
    int reloads = 0;
    QuickPhraseFeed feed([&] { ++reloads; }, path);
    feed.Send({{"ねこ", "f1", ""}});
    // A phrase file of the user's in the same folder: Withdraw may remove neither it nor the
    // folder.
    writeBytes(folder + "/mine.mb", "neko mine\n");
    feed.Withdraw();
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(readBytes(folder + "/mine.mb"), "neko mine\n");
    // One reload for the Send and one for the removal.
    EXPECT_EQ(reloads, 2);
    // Nothing of ours left: nothing to reload.
    feed.Withdraw();
    EXPECT_EQ(reloads, 2);
}

TEST(QuickPhraseFeed, FoundWhereTheAddonIsInstalled)
{
    const ScopedEnvironment environment({"XDG_DATA_DIRS"});
    TempDir dir;
    QuickPhraseFeed feed(nullptr, dir.file("nikoriba.mb"));
    // The first folder does not exist, so Found has to go on to the second.
    ScopedEnvironment::set("XDG_DATA_DIRS", dir.file("none") + ":" + dir.file("share"));
    EXPECT_FALSE(feed.Found());
    std::filesystem::create_directories(dir.file("share/fcitx5/addon"));
    // A name that merely begins with quickphrase.conf must not count.
    writeBytes(dir.file("share/fcitx5/addon/quickphrase.conf.in"), "");
    EXPECT_FALSE(feed.Found());
    writeBytes(dir.file("share/fcitx5/addon/quickphrase.conf"), "[Addon]\n");
    // The same feed said no twice before, so Found must look at the disk anew and not keep its
    // first answer.
    EXPECT_TRUE(feed.Found());
}

} // namespace
