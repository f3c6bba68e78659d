/*
 * Checks where the state folder lies and how a StateFile is updated. The folder cases run one
 * parameterised test over two environment variables. The file tests pass Update a callback that
 * gets the current content with its read error, fills in the new bytes and returns whether to
 * write them.
 */
#include "core/state/StateFile.h"

#include "core/io/FileLock.h"
#include "core/state/StateFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace {

struct FolderCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and shows the case's name where it would
    // otherwise print the bytes of the struct.
    friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }
    std::optional<std::string> variable;
    std::string expected;
};

class StateFolderTest : public testing::TestWithParam<FolderCase>
{
protected:
    ScopedEnvironment m_environment{{"XDG_STATE_HOME", "HOME"}};
};

TEST_P(StateFolderTest, IsTheProgramsFolderInTheStateHome)
{
    ScopedEnvironment::set("XDG_STATE_HOME", GetParam().variable);
    ScopedEnvironment::set("HOME", "/h");
    EXPECT_EQ(StateFolder(), GetParam().expected);
}

// The slash at the end of "/s/" is not doubled, and a relative "s" counts as unset, so the folder
// under HOME is used.
INSTANTIATE_TEST_SUITE_P(
    Folders, StateFolderTest,
    testing::Values(FolderCase{"Variable", "/s/", "/s/nikoriba"},
                    FolderCase{"VariableUnset", std::nullopt, "/h/.local/state/nikoriba"},
                    FolderCase{"VariableRelative", "s", "/h/.local/state/nikoriba"}),
    [](const testing::TestParamInfo<FolderCase>& test) { return std::string(test.param.name); });

// A change that leaves the bytes as they are.
bool unchanged(const FileContent& current, std::string& changed)
{
    changed = current.bytes;
    return false;
}

TEST(StateFile, ChangeSeesWhyAFileCouldNotBeRead)
{
    TempDir dir;
    // The limit is 4 bytes: "ab" fits, while the 8 bytes of "too long" give EFBIG further down.
    const StateFile file(dir.file("new/f"), 4);
    int seen = -1;
    file.Update([&seen](const FileContent& current, std::string& changed) {
        seen = current.error;
        changed = "ab";
        return true;
    });
    EXPECT_EQ(seen, ENOENT);
    EXPECT_EQ(readBytes(dir.file("new/f")), "ab");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("new").c_str(), &st), 0);
    // Update makes the missing folder itself, open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    writeBytes(dir.file("new/f"), "too long");
    file.Update([&seen](const FileContent& current, std::string& changed) {
        seen = current.error;
        changed = "cd";
        return true;
    });
    EXPECT_EQ(seen, EFBIG);
    EXPECT_EQ(file.Read().bytes, "cd");
}

// The lists are touched at every copy: an update that writes nothing must not
// wait for another copy's lock.
TEST(StateFile, NothingToWriteNeverWaitsForTheLock)
{
    TempDir dir;
    const StateFile file(dir.file("f"), 16);
    file.Replace("kept");
    auto held = std::make_unique<FileLock>(dir.file("f"));
    ASSERT_EQ(held->lock(), 0);
    auto update = std::async(std::launch::async, [&file] { file.Update(unchanged); });
    const bool done = update.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Released before get(), so that an update that does wait for the lock can finish and the test
    // fails instead of hanging.
    held.reset();
    update.get();
    EXPECT_TRUE(done) << "waited for the lock";
    EXPECT_EQ(readBytes(dir.file("f")), "kept");
}

} // namespace
