#include "core/settings/DefaultCollection.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class DefaultCollectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(data);
        writeBytes(data + "Kao.bnr", "[Sections]\r\n");
        ScopedEnvironment::set("XDG_DATA_HOME", dir.file("share"));
        ScopedEnvironment::set("HOME", dir.file("home"));
    }

    TempDir dir;
    ScopedEnvironment environment{{"XDG_DATA_HOME", "HOME"}};
    std::string data = dir.file("program") + "/data/";
    std::string own = dir.file("share") + "/nikoriba/Kao.bnr";
};

// A build tree, or any copy whose data folder may be written, keeps using it
// and copies nothing.
TEST_F(DefaultCollectionTest, AWritableDataFolderIsUsedAsItIs)
{
    EXPECT_EQ(DefaultCollectionFile(data, "Kao.bnr", true), data + "Kao.bnr");
    EXPECT_FALSE(std::filesystem::exists(own));
}

// An installed copy: the user's own copy is made once, in a private folder,
// and then kept with the user's edits.
TEST_F(DefaultCollectionTest, AnInstalledCopyEditsTheUsersOwnCopy)
{
    EXPECT_EQ(DefaultCollectionFile(data, "Kao.bnr", false), own);
    EXPECT_EQ(readBytes(own), "[Sections]\r\n");
    struct stat status {};
    ASSERT_EQ(::stat((dir.file("share") + "/nikoriba").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0077, 0u);

    writeBytes(own, "[Sections]\r\nneko=\r\n");
    EXPECT_EQ(DefaultCollectionFile(data, "Kao.bnr", false), own);
    EXPECT_EQ(readBytes(own), "[Sections]\r\nneko=\r\n");
}

TEST_F(DefaultCollectionTest, WithoutXdgDataHomeTheCopyGoesUnderHome)
{
    ScopedEnvironment::set("XDG_DATA_HOME", std::nullopt);
    const std::string underHome = dir.file("home") + "/.local/share/nikoriba/Kao.bnr";
    EXPECT_EQ(DefaultCollectionFile(data, "Kao.bnr", false), underHome);
    EXPECT_EQ(readBytes(underHome), "[Sections]\r\n");
}

// Where no copy can be made, the program's file, as before.
TEST_F(DefaultCollectionTest, WhenNoCopyCanBeMadeTheProgramsFileIsUsed)
{
    writeBytes(dir.file("share"), "a file where the folder would be");
    EXPECT_EQ(DefaultCollectionFile(data, "Kao.bnr", false), data + "Kao.bnr");
    ScopedEnvironment::set("XDG_DATA_HOME", dir.file("elsewhere"));
    EXPECT_EQ(DefaultCollectionFile(data, "Missing.bnr", false), data + "Missing.bnr");
    // Nothing to copy leaves no folder for it either.
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere") + "/nikoriba"));
}

} // namespace
