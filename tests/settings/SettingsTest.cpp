#include "core/settings/Settings.h"

#include "core/ini/RegIniFile.h"
#include "core/io/NikoribaError.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // A copy of the default collection goes here, not into the home.
        ::setenv("XDG_DATA_HOME", dir.file("data home").c_str(), 1);
        BunruiFile = KaoFile = FepKind = "";
    }
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
    }

    TempDir dir;
    std::string config = dir.file("config dir");
    std::string file = config + "/Kirinoha.conf";
};

TEST_F(SettingsTest, FirstStartCreatesEmptyStoreAndUsesDefaults)
{
    LoadSettings();
    EXPECT_TRUE(exists(file));
    EXPECT_EQ(readBytes(file), "");
    EXPECT_EQ(BunruiFile, ProgramDirectory() + "data/Kao.bnr");
    EXPECT_EQ(KaoFile, ProgramDirectory() + "data/Kao.txt");
    EXPECT_EQ(FepKind, "IME");
    EXPECT_EQ(ProgramDirectory().back(), '/');
}

TEST_F(SettingsTest, FoldersMadeForTheStoreAreTheUsersAlone)
{
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string parent = dir.file("new");
    const std::string nested = parent + "/config";
    ::setenv("XDG_CONFIG_HOME", nested.c_str(), 1);
    const mode_t before = ::umask(022);
    LoadSettings();
    ::umask(before);
    EXPECT_TRUE(exists(nested + "/Kirinoha.conf"));
    const auto modeOf = [](const std::string& folder) {
        struct stat st {};
        return ::stat(folder.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(modeOf(parent), 0700u);
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(dir.path()), 0755u) << "a folder that was there changed";
}

struct StoredCase {
    const char* name;
    friend void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }
    std::string stored;
    bool defaultBunrui;
    bool defaultKao;
    std::string fepKind;
};

class StoredSettingsTest : public SettingsTest, public testing::WithParamInterface<StoredCase>
{};

TEST_P(StoredSettingsTest, LoadsStoredValues)
{
    ::mkdir(config.c_str(), 0700);
    writeBytes(file, GetParam().stored);
    LoadSettings();
    EXPECT_EQ(BunruiFile, GetParam().defaultBunrui ? ProgramDirectory() + "data/Kao.bnr" : "/b/分類.bnr");
    EXPECT_EQ(KaoFile, GetParam().defaultKao ? ProgramDirectory() + "data/Kao.txt" : "/k/%HOME%.txt");
    EXPECT_EQ(FepKind, GetParam().fepKind);
    EXPECT_EQ(readBytes(file), GetParam().stored) << "loading wrote to the store";
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StoredSettingsTest,
    testing::Values(
        StoredCase{"All",
                   "[Nikoriba]\r\nBunruiFile=/b/分類.bnr\r\nKaoFile=/k/%HOME%.txt\r\nFepKind=WXG\r\n",
                   false,
                   false,
                   "WXG"},
        StoredCase{"FepKindOnly", "[Nikoriba]\r\nFepKind=wxg\r\n", true, true, "wxg"},
        StoredCase{"EmptyValues", "[Nikoriba]\r\nBunruiFile=\r\nKaoFile=\r\nFepKind=\r\n", true, true, ""},
        StoredCase{"OtherSection", "[Other]\r\nFepKind=WXG\r\n", true, true, "IME"}),
    [](const testing::TestParamInfo<StoredCase>& test) { return std::string(test.param.name); });

TEST_F(SettingsTest, SaveStoresTextsAsGivenAndNextStartRestoresDefaults)
{
    LoadSettings();
    SaveSettings("", "/データ/顔.txt", "WXG");
    EXPECT_EQ(BunruiFile, "");
    EXPECT_EQ(readBytes(file), "[Nikoriba]\r\nBunruiFile=\r\nKaoFile=/データ/顔.txt\r\nFepKind=WXG\r\n");
    LoadSettings();
    EXPECT_EQ(BunruiFile, ProgramDirectory() + "data/Kao.bnr");
    EXPECT_EQ(KaoFile, "/データ/顔.txt");
    SaveSettings("/b", "/k", "IME");
    EXPECT_EQ(readBytes(file), "[Nikoriba]\r\nBunruiFile=/b\r\nKaoFile=/k\r\nFepKind=IME\r\n");
}

TEST_F(SettingsTest, PasteAfterCopyIsOffUnlessStoredAsOne)
{
    const struct {
        const char* stored;
        bool on;
    } cases[] = {
        {"", false},
        {"[Nikoriba]\r\nPasteAfterCopy=1\r\n", true},
        {"[Nikoriba]\r\nPasteAfterCopy=0\r\n", false},
        {"[Nikoriba]\r\nPasteAfterCopy=yes\r\n", false},
        {"[Other]\r\nPasteAfterCopy=1\r\n", false},
    };
    std::filesystem::create_directories(config);
    for (const auto& c : cases) {
        writeBytes(file, c.stored);
        LoadSettings();
        EXPECT_EQ(LoadProgramSettings().pasteAfterCopy, c.on) << c.stored;
    }
}

TEST_F(SettingsTest, PasteAfterCopyRoundTripsBesideTheOtherSettings)
{
    std::filesystem::create_directories(config);
    writeBytes(file, "[Nikoriba]\r\nFepKind=WXG\r\nPasteKeyTerminals=urxvt, st\r\n");
    LoadSettings();
    ProgramSettings settings = LoadProgramSettings();
    EXPECT_EQ(settings.pasteKeyTerminals, "urxvt, st");
    SavePasteAfterCopy(settings, true);
    EXPECT_TRUE(settings.pasteAfterCopy);
    EXPECT_EQ(readBytes(file),
              "[Nikoriba]\r\nFepKind=WXG\r\nPasteKeyTerminals=urxvt, st\r\nPasteAfterCopy=1\r\n");
    LoadSettings();
    EXPECT_TRUE(LoadProgramSettings().pasteAfterCopy);
    SavePasteAfterCopy(settings, false);
    EXPECT_EQ(readBytes(file),
              "[Nikoriba]\r\nFepKind=WXG\r\nPasteKeyTerminals=urxvt, st\r\nPasteAfterCopy=0\r\n");
    LoadSettings();
    EXPECT_FALSE(LoadProgramSettings().pasteAfterCopy);
    EXPECT_EQ(FepKind, "WXG");
}

struct StoreFailure {
    const char* name;
    friend void PrintTo(const StoreFailure& c, std::ostream* os) { *os << c.name; }
    void (*prepare)(const std::string& config, const std::string& file);
    std::string message;
};

class StoreFailureTest : public SettingsTest, public testing::WithParamInterface<StoreFailure>
{};

TEST_P(StoreFailureTest, ReportsAndKeepsNewTextsInMemory)
{
    LoadSettings(); // reports nothing, whatever stands in the way
    GetParam().prepare(config, file);
    const bool plainFile = exists(file) && !std::filesystem::is_directory(file);
    const std::string before = plainFile ? readBytes(file) : "";
    try {
        FileSizeLimit limit(GetParam().message.find("'BunruiFile'") == 0 ? 12 : RLIM_INFINITY);
        SaveSettings("/b", "/k", "WXG");
        FAIL() << "no error";
    } catch (const NikoribaError& e) {
        EXPECT_EQ(e.what(), GetParam().message);
    }
    EXPECT_EQ(BunruiFile, "/b");
    EXPECT_EQ(KaoFile, "/k");
    EXPECT_EQ(FepKind, "WXG");
    if (plainFile) {
        EXPECT_EQ(readBytes(file), before) << "a failed write changed the store";
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, StoreFailureTest,
                         testing::Values(StoreFailure{"FileWhereFolderShouldBe",
                                                      [](const std::string& config, const std::string&) {
                                                          std::filesystem::remove_all(config);
                                                          writeBytes(config, "x");
                                                      },
                                                      "ｷｰ Nikoriba の作成に失敗しました"},
                                         StoreFailure{"FolderWhereFileShouldBe",
                                                      [](const std::string&, const std::string& file) {
                                                          std::filesystem::remove(file);
                                                          ::mkdir(file.c_str(), 0700);
                                                      },
                                                      "ｷｰ Nikoriba の作成に失敗しました"},
                                         StoreFailure{"ValueCannotBeWritten",
                                                      [](const std::string&, const std::string&) {},
                                                      "'BunruiFile' の設定に失敗しました"}),
                         [](const testing::TestParamInfo<StoreFailure>& test) {
                             return std::string(test.param.name);
                         });

} // namespace
