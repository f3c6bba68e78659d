/*
 * Checks loading and saving of the settings store against real files. The fixture points the XDG
 * variables into a temporary folder, so LoadSettings and SaveSettings work on a Kirinoha.conf the
 * test owns, and the tests then compare the globals BunruiFile, KaoFile and FepKind as well as the
 * store's exact bytes. The parameterized fixtures build on that base and vary the mode of the data
 * folder, the stored text or the obstacle to a write. The data folder test instead starts a small
 * separate program and reads its output from a pipe, since the defaults depend on where the
 * program stands and who runs it.
 */
#include "core/settings/Settings.h"

#include "core/ini/RegIniFile.h"
#include "core/io/NikoribaError.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsTest : public testing::Test
{
protected:
    // Runs after the members below are built, so config already names a path inside dir.
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // A copy of the default collection goes here, not into the home.
        ::setenv("XDG_DATA_HOME", dir.file("data home").c_str(), 1);
        // These are globals that outlive a test. Emptied here, they can only hold what the test's
        // own load or save puts there.
        BunruiFile = KaoFile = FepKind = "";
    }
    // The environment belongs to the whole process, so a test run later would otherwise inherit
    // paths into this test's folder.
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
    }

    TempDir dir;
    // Only a path so far: a test that needs a store beforehand makes the folder itself, the others
    // leave that to LoadSettings. The members are initialized in the order declared, so dir must
    // stay before config and config before file.
    std::string config = dir.file("config dir");
    std::string file = config + "/Kirinoha.conf";
};

TEST_F(SettingsTest, FirstStartCreatesEmptyStoreAndUsesDefaults)
{
    LoadSettings();
    EXPECT_TRUE(exists(file));
    // The defaults live in memory only; a first load does not write them to the store.
    EXPECT_EQ(readBytes(file), "");
    // This holds while the data folder beside the test program may be written. Otherwise the
    // default would be a copy below XDG_DATA_HOME.
    EXPECT_EQ(BunruiFile, ProgramDirectory() + "data/Kao.bnr");
    EXPECT_EQ(KaoFile, ProgramDirectory() + "data/Kao.txt");
    EXPECT_EQ(FepKind, "IME");
    // The ending slash is what lets "data/Kao.bnr" be appended to it directly.
    EXPECT_EQ(ProgramDirectory().back(), '/');
}

TEST_F(SettingsTest, FoldersMadeForTheStoreAreTheUsersAlone)
{
    // A mode other than 0700, so that a load which also changed folders already there would show.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string parent = dir.file("new");
    const std::string nested = parent + "/config";
    ::setenv("XDG_CONFIG_HOME", nested.c_str(), 1);
    // With this mask a folder made with the usual 0777 would come out as 0755, so finding 0700
    // below shows that the mode was asked for. The mask is process-wide and is put back straight
    // after the load.
    const mode_t before = ::umask(022);
    LoadSettings();
    ::umask(before);
    EXPECT_TRUE(exists(nested + "/Kirinoha.conf"));
    const auto modeOf = [](const std::string& folder) {
        struct stat st {};
        // A failed stat gives 0, which matches none of the expected modes, so a missing folder
        // fails the check. The mask drops the file type bits and keeps the permission and special
        // bits.
        return ::stat(folder.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(modeOf(parent), 0700u);
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(dir.path()), 0755u) << "a folder that was there changed";
}

// Runs the program at path with its output to a pipe.
Process startProgram(const std::string& path)
{
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child, except for the copy on standard output, as dup2
    // clears the flag there. The parent closes its own write end after the spawn; while any write
    // end is open, a reader never meets the end of the output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // posix_spawn wants pointers to non-const char but does not change the texts, hence the cast.
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawn returns its error number instead of setting errno. Without a child the read end
    // has no taker, so it is closed here.
    if (error != 0) {
        ::close(fds[0]);
        return {};
    }
    // The read end stays open and goes to the caller together with the pid.
    return {pid, fds[0]};
}

struct DataFolderCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and shows the name in its messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const DataFolderCase& c, std::ostream* os) { *os << c.name; }
    mode_t mode;    // of the program's data folder
    bool usersCopy; // the defaults are the user's copies, else the program's files
};

class DataFolderTest : public SettingsTest, public testing::WithParamInterface<DataFolderCase>
{};

// The program's data folder holds the default collection. While the user may
// write there, as in a build tree, its files are the defaults; an installed
// copy's folder only root may write, so its files are copied to the user's
// data folder first and edited there. The program runs from a folder of the
// test's, the data folder beside it, as a user who is not root: root may
// write in any folder.
TEST_P(DataFolderTest, DefaultCollectionIsOneTheUserMayEdit)
{
    const ScopedEnvironment environment({"HOME"});
    ScopedEnvironment::set("HOME", dir.file("home"));
    // The program runs as another user, who must be able to create the config and data home
    // folders in here.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    // Symbolic links are resolved because the paths the program prints are compared as text below.
    const std::string program = std::filesystem::canonical(dir.path()).native() + "/program";
    const std::string data = program + "/data";
    std::filesystem::create_directories(data);
    std::filesystem::copy_file(SETTINGS_PROBE, program + "/nikoriba");
    ASSERT_EQ(::chmod((program + "/nikoriba").c_str(), 0755), 0);
    // The other user may enter and run the program here but not write, so only the data folder's
    // own mode tells the cases apart.
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const std::string bunrui = "[Sections]\r\n動物=\r\n[動物]\r\n";
    const std::string kao = "ねこ\t(=^・^=)\t\r\n";
    writeBytes(data + "/Kao.bnr", bunrui);
    writeBytes(data + "/Kao.txt", kao);
    // Set last: after 0555 a test run by an ordinary user could no longer put the two files in.
    ASSERT_EQ(::chmod(data.c_str(), GetParam().mode), 0);

    const ChildRun run
        = runUnprivileged(dir.path(), [&] { return outputOf(startProgram(program + "/nikoriba")); });
    if (!run.skip.empty())
        GTEST_SKIP() << run.skip;
    // Built from the same text SetUp gave to XDG_DATA_HOME, so it is not resolved as the program's
    // folder is.
    const std::string own = dir.file("data home") + "/nikoriba";
    const std::string folder = GetParam().usersCopy ? own : data;
    EXPECT_EQ(run.text, folder + "/Kao.bnr\n" + folder + "/Kao.txt\n");
    if (GetParam().usersCopy) {
        // The copies must match byte for byte, CR LF line ends and Japanese text included.
        EXPECT_EQ(readBytes(own + "/Kao.bnr"), bunrui);
        EXPECT_EQ(readBytes(own + "/Kao.txt"), kao);
    } else {
        EXPECT_FALSE(exists(own)) << "a copy was made beside a data folder the user may write";
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, DataFolderTest,
                         testing::Values(DataFolderCase{"Writable", 0777, false},
                                         DataFolderCase{"OnlyReadable", 0555, true}),
                         [](const testing::TestParamInfo<DataFolderCase>& test) {
                             return std::string(test.param.name);
                         });

// A default flag that is true means the stored text yields no path, so the program's own file is
// expected; false expects the fixed path written in the test.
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
    // %HOME% comes back literally: stored paths are not expanded.
    EXPECT_EQ(KaoFile, GetParam().defaultKao ? ProgramDirectory() + "data/Kao.txt" : "/k/%HOME%.txt");
    EXPECT_EQ(FepKind, GetParam().fepKind);
    EXPECT_EQ(readBytes(file), GetParam().stored) << "loading wrote to the store";
}

// An empty path counts as absent and gives the default, but an empty FepKind is kept as it is;
// only a missing one becomes "IME". Letter case is kept too, as "wxg" shows.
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
    // The empty path stands in memory and in the store until the next load, which puts the default
    // in its place.
    EXPECT_EQ(BunruiFile, "");
    EXPECT_EQ(readBytes(file), "[Nikoriba]\r\nBunruiFile=\r\nKaoFile=/データ/顔.txt\r\nFepKind=WXG\r\n");
    LoadSettings();
    EXPECT_EQ(BunruiFile, ProgramDirectory() + "data/Kao.bnr");
    EXPECT_EQ(KaoFile, "/データ/顔.txt");
    SaveSettings("/b", "/k", "IME");
    // A second save replaces the values of the keys in place, adding no second line or section.
    EXPECT_EQ(readBytes(file), "[Nikoriba]\r\nBunruiFile=/b\r\nKaoFile=/k\r\nFepKind=IME\r\n");
}

// Only the exact text 1 under [Nikoriba] switches it on. "yes" counts as off, and so does a 1 in
// another section.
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
    // Changes both the struct passed in and the store. The new key goes after those already there,
    // and the later save turns its 1 into 0 on the same line.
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
    // Puts the obstacle in place. The lambdas given below capture nothing, which is what lets them
    // convert to this plain function pointer.
    void (*prepare)(const std::string& config, const std::string& file);
    std::string message;
};

class StoreFailureTest : public SettingsTest, public testing::WithParamInterface<StoreFailure>
{};

TEST_P(StoreFailureTest, ReportsAndKeepsNewTextsInMemory)
{
    // This also creates the folder and an empty store, which the obstacles then replace or leave.
    LoadSettings(); // reports nothing, whatever stands in the way
    GetParam().prepare(config, file);
    // With a folder at the store's path, or no such path at all, there are no bytes to compare.
    // Only the ValueCannotBeWritten case takes part in that check.
    const bool plainFile = exists(file) && !std::filesystem::is_directory(file);
    const std::string before = plainFile ? readBytes(file) : "";
    try {
        // The section line "[Nikoriba]" with its CR LF is exactly 12 bytes, so the limit leaves
        // room for it but not for the BunruiFile line after it. The other cases fail by their
        // obstacle and need no limit.
        FileSizeLimit limit(GetParam().message.find("'BunruiFile'") == 0 ? 12 : RLIM_INFINITY);
        SaveSettings("/b", "/k", "WXG");
        // Returns from the test at once, so the checks below run only after the expected error.
        FAIL() << "no error";
    } catch (const NikoribaError& e) {
        EXPECT_EQ(e.what(), GetParam().message);
    }
    // The new texts are in force for this run although the store did not take them.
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
                                                          // Removes the store with its folder, so that a plain
                                                          // file can take the folder's name.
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
