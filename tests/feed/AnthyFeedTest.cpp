/*
 * Runs the Anthy feed against a temporary home, config and etc folder. Tests plant configuration
 * files in etc to make anthy or anthy-unicode count as present, then look at which dictionary
 * files a send writes and a withdrawal removes. The feed is built anew for each call, so what one
 * call leaves for the next is on disk.
 */
#include "core/feed/anthy/AnthyFeed.h"

#include "core/export/ExportError.h"
#include "core/feed/anthy/AnthyDictionary.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const std::vector<FeedFace> kFaces = {{"にこ", "(*^^*)", "笑"}, {"カオ", "( ^ω^ )", ""}};

class AnthyFeedTest : public testing::Test
{
protected:
    // The config folder is not made here, so that tests can tell whether the feed made it.
    AnthyFeedTest()
    {
        std::filesystem::create_directories(m_dir.file("etc"));
        std::filesystem::create_directories(m_dir.file("home"));
    }

    // anthy and anthy-unicode are here when their configuration is.
    void install(bool anthy, bool unicode)
    {
        if (anthy) {
            std::filesystem::create_directories(m_dir.file("etc/anthy"));
            writeBytes(m_dir.file("etc/anthy/anthy-conf"), "prefix /usr\n");
        }
        if (unicode)
            writeBytes(m_dir.file("etc/anthy-unicode.conf"), "prefix /usr\n");
    }

    AnthyFeed feed() const
    {
        return AnthyFeed({m_dir.file("home"), m_dir.file("config"), m_dir.file("etc")});
    }

    std::string anthyFile() const { return m_dir.file("home/.anthy/imported_words_default.d/nikoriba"); }
    std::string unicodeFile() const { return m_dir.file("config/anthy/imported_words_default.d/nikoriba"); }

    TempDir m_dir;
};

TEST_F(AnthyFeedTest, FoundWhereItsConfigurationIs)
{
    EXPECT_FALSE(feed().Found());
    EXPECT_EQ(feed().Where(), anthyFile());
    install(false, true);
    EXPECT_TRUE(feed().Found());
    EXPECT_EQ(feed().Where(), unicodeFile());
    // install only adds, so anthy-unicode is still there from the call before, and both paths are
    // expected, anthy's first.
    install(true, false);
    EXPECT_EQ(feed().Where(), anthyFile() + "\n" + unicodeFile());
    EXPECT_EQ(feed().Key(), "Anthy");
}

TEST_F(AnthyFeedTest, FoldersAreMadeAtSendAlone)
{
    install(true, true);
    EXPECT_TRUE(feed().Found());
    (void)feed().Where();
    // A withdrawal with nothing sent must neither fail nor make the folders it would look in.
    feed().Withdraw();
    EXPECT_FALSE(exists(m_dir.file("home/.anthy")));
    EXPECT_FALSE(exists(m_dir.file("config")));

    const FeedReport report = feed().Send(kFaces);
    EXPECT_EQ(report.sent, 2u);
    EXPECT_EQ(report.leftOut, 0u);
    EXPECT_FALSE(report.deferred);
    // The expected text comes from MakeAnthyDictionary itself: this test is about where the text
    // goes, not its format.
    const std::string text = MakeAnthyDictionary(kFaces).text;
    EXPECT_EQ(readBytes(anthyFile()), text);
    EXPECT_EQ(readBytes(unicodeFile()), text);
    // Anthy keeps its folder the user's alone.
    struct stat info {};
    ASSERT_EQ(::stat(m_dir.file("home/.anthy").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AnthyFeedTest, OnlyTheFoundOneIsWritten)
{
    install(true, false);
    feed().Send(kFaces);
    EXPECT_TRUE(exists(anthyFile()));
    EXPECT_FALSE(exists(m_dir.file("config")));
}

TEST_F(AnthyFeedTest, WithdrawTakesOurFileAlone)
{
    install(true, true);
    feed().Send(kFaces);
    // A neighbour in the same folder shows that the withdrawal removes one file and not the
    // folder.
    const std::string theirs = m_dir.file("home/.anthy/imported_words_default.d/theirs");
    writeBytes(theirs, "かお #T35 顔\n");
    feed().Withdraw();
    EXPECT_FALSE(exists(anthyFile()));
    EXPECT_FALSE(exists(unicodeFile()));
    EXPECT_EQ(readBytes(theirs), "かお #T35 顔\n");
}

TEST_F(AnthyFeedTest, AFullDiskLeavesTheFileAsItWas)
{
    install(true, false);
    // This file is a single line of 19 bytes. The 200 faces below carry a number each, so they do
    // not merge as duplicates, and at 20 bytes or more a line they come to at least 4000, far over
    // the limit of 64.
    feed().Send({{"にこ", "(*^^*)", ""}});
    const std::string before = readBytes(anthyFile());
    std::vector<FeedFace> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({"にこ", "(*^^*)" + std::to_string(i), ""});
    {
        // The limit lives only in this block, so it is gone before the file is read back.
        FileSizeLimit limit(64);
        try {
            feed().Send(many);
            FAIL() << "the send succeeded";
        } catch (const ExportError& error) {
            // The error has to name the file that could not be written.
            EXPECT_NE(std::string(error.what()).find(anthyFile()), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(readBytes(anthyFile()), before);
}

} // namespace
