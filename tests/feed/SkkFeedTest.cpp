/*
 * Runs SkkFeed against a temporary folder tree and reads back what it leaves on disk. Send writes
 * a dictionary and, where fcitx5-skk is installed, names it in the user's dictionary list;
 * Withdraw takes both away again. The tests hold that the user's own bytes survive this round
 * trip, that repeated sends add nothing to the list, and that a refused or failed send changes no
 * file. The fixture counts reload calls to show when the input method is told.
 */
#include "core/feed/skk/SkkFeed.h"

#include "core/export/ExportError.h"
#include "core/feed/skk/SkkDictionary.h"
#include "core/feed/skk/SkkDictionaryList.h"
#include "core/io/NikoribaError.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::vector<FeedFace> kFaces = {{"にこ", "o/", "笑"}, {"カオ", "(;_;)", ""}};

// fcitx5-skk's own list where it is installed, else the same two lines.
std::string systemList()
{
    std::string bytes = readBytes("/usr/share/fcitx5/skk/dictionary_list");
    if (bytes.empty())
        bytes = "type=file,file=$FCITX_CONFIG_DIR/skk/user.dict,mode=readwrite\n"
                "type=file,file=/usr/share/skk/SKK-JISYO.L,mode=readonly\n";
    return bytes;
}

class SkkFeedTest : public testing::Test
{
protected:
    // Only "system" exists at first, so a test can tell whether the feed created "data".
    SkkFeedTest() { std::filesystem::create_directories(m_dir.file("system")); }

    void installFcitx5Skk()
    {
        std::filesystem::create_directories(m_dir.file("system/fcitx5/skk"));
        writeBytes(m_dir.file("system/fcitx5/skk/dictionary_list"), systemList());
    }

    SkkFeed feed()
    {
        // Each call makes a new feed, so a later Send or Withdraw can know of earlier ones only
        // through the files. "none" is never created, so the search has to go on to the second
        // system folder. The callback holds this, so the feed must not outlive the fixture.
        return SkkFeed({m_dir.file("data"), {m_dir.file("none"), m_dir.file("system")}},
                       [this] { ++m_reloads; });
    }

    std::string ourFile() const { return m_dir.file("data/nikoriba/SKK-JISYO.nikoriba"); }
    std::string userList() const { return m_dir.file("data/fcitx5/skk/dictionary_list"); }
    std::string ourLine() const { return "type=file,file=" + ourFile() + ",mode=readonly,encoding=UTF-8"; }

    TempDir m_dir;
    int m_reloads = 0;
};

TEST_F(SkkFeedTest, TheUserListIsTheSystemListWithOurLineOnce)
{
    installFcitx5Skk();
    EXPECT_TRUE(feed().Found());
    const FeedReport report = feed().Send(kFaces);
    EXPECT_EQ(report.sent, 2u);
    EXPECT_EQ(readBytes(ourFile()), MakeSkkDictionary(kFaces).text);
    EXPECT_EQ(readBytes(userList()), systemList() + ourLine() + "\n");
    EXPECT_EQ(m_reloads, 1);

    // A second send replaces the dictionary and leaves the list alone, yet still asks for a
    // reload.
    feed().Send({{"にこ", "orz", ""}});
    EXPECT_EQ(readBytes(userList()), systemList() + ourLine() + "\n");
    EXPECT_EQ(readBytes(ourFile()), MakeSkkDictionary({{"にこ", "orz", ""}}).text);
    EXPECT_EQ(m_reloads, 2);

    feed().Withdraw();
    EXPECT_EQ(readBytes(userList()), systemList());
    EXPECT_FALSE(exists(ourFile()));
    EXPECT_EQ(m_reloads, 3);
}

TEST_F(SkkFeedTest, TheUsersOwnListKeepsEveryByte)
{
    installFcitx5Skk();
    std::filesystem::create_directories(m_dir.file("data/fcitx5/skk"));
    const std::vector<std::string> lists = {
        "type=file,file=/home/u/SKK-JISYO.mine,mode=readonly,encoding=UTF-8\r\n# mine\n\n",
        "type=server,host=localhost,port=1178", // no LF at its end
        "",
    };
    for (const std::string& theirs : lists) {
        writeBytes(userList(), theirs);
        feed().Send(kFaces);
        const std::string sent = readBytes(userList());
        // Only the start is compared, as a list without a final LF needs a line break before our
        // line. Withdraw has to take that break out too, or the last check fails for the second
        // list.
        EXPECT_EQ(sent.substr(0, theirs.size()), theirs);
        EXPECT_NE(sent.find(ourLine()), std::string::npos) << sent;
        feed().Send(kFaces);
        EXPECT_EQ(readBytes(userList()), sent);
        feed().Withdraw();
        // The empty list must come back empty, so it may not be filled from the system list as a
        // missing one is.
        EXPECT_EQ(readBytes(userList()), theirs);
    }
}

TEST_F(SkkFeedTest, AnEditedLineOfOursIsNotAddedAgain)
{
    installFcitx5Skk();
    std::filesystem::create_directories(m_dir.file("data/fcitx5/skk"));
    // The fields are in another order and the encoding is gone, so the line can be recognised by
    // its path but not by comparing it with ourLine(). Withdraw removes it all the same.
    const std::string edited = "type=file,mode=readonly,file=" + ourFile() + "\n";
    writeBytes(userList(), edited);
    feed().Send(kFaces);
    EXPECT_EQ(readBytes(userList()), edited);
    feed().Withdraw();
    EXPECT_EQ(readBytes(userList()), "");
}

TEST_F(SkkFeedTest, WithoutFcitx5SkkNoListIsWritten)
{
    feed().Send(kFaces);
    EXPECT_TRUE(exists(ourFile()));
    EXPECT_FALSE(exists(m_dir.file("data/fcitx5")));
    EXPECT_EQ(m_reloads, 0);
}

TEST_F(SkkFeedTest, FoundAndWhereMakeNothing)
{
    EXPECT_FALSE(feed().Found());
    // The ddskk folder alone is enough for Found, without fcitx5-skk.
    std::filesystem::create_directories(m_dir.file("system/emacs/site-lisp/ddskk"));
    EXPECT_TRUE(feed().Found());
    const std::string where = feed().Where();
    EXPECT_EQ(where.substr(0, where.find('\n')), ourFile());
    EXPECT_NE(where.find("(add-to-list 'skk-extra-jisyo-file-list '(\"" + ourFile() + "\" . utf-8))"),
              std::string::npos)
        << where;
    // Withdrawing when nothing was sent must not create the data folder either.
    feed().Withdraw();
    EXPECT_FALSE(exists(m_dir.file("data")));
    EXPECT_EQ(feed().Key(), "Skk");
}

TEST_F(SkkFeedTest, APathWithACommaIsRefusedBeforeAnythingIsWritten)
{
    installFcitx5Skk();
    // Commas separate the fields of a list line, so this path could not be written there as one
    // field.
    SkkFeed comma({m_dir.file("da,ta"), {m_dir.file("system")}}, [this] { ++m_reloads; });
    EXPECT_THROW(comma.Send(kFaces), NikoribaError);
    EXPECT_FALSE(exists(m_dir.file("da,ta")));
    EXPECT_EQ(m_reloads, 0);
}

TEST_F(SkkFeedTest, AFullDiskLeavesEveryFileAsItWas)
{
    installFcitx5Skk();
    feed().Send({{"にこ", "orz", ""}});
    const std::string dictionary = readBytes(ourFile());
    const std::string list = readBytes(userList());
    std::vector<FeedFace> many;
    // The number makes each face distinct, so none is dropped as a duplicate. Quoted, each takes
    // at least 18 bytes with its slash, so 200 need over 3600, far beyond the limit of 256.
    for (int i = 0; i < 200; ++i)
        many.push_back({"にこ", "o/" + std::to_string(i), ""});
    {
        // The inner block ends the limit's life before the files are read back.
        FileSizeLimit limit(256);
        EXPECT_THROW(feed().Send(many), ExportError);
    }
    EXPECT_EQ(readBytes(ourFile()), dictionary);
    EXPECT_EQ(readBytes(userList()), list);
}

TEST(SkkDdskkSettingTest, QuotesThePathAsALispString)
{
    // Each double quote and backslash in the path gets a backslash before it, so \c becomes \\c.
    EXPECT_EQ(SkkFeed::DdskkSetting("/a \"b\"\\c"),
              R"x((add-to-list 'skk-extra-jisyo-file-list '("/a \"b\"\\c" . utf-8)))x");
}

} // namespace
