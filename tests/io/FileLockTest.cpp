#include "core/io/FileLock.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// A lock another holder keeps is given up on once the time is out, and
// taken as soon as the holder lets go.
TEST(FileLock, ATimedLockGivesUpWhileAnotherHoldsIt)
{
    TempDir dir;
    const std::string file = dir.file("kao.bnr");
    auto holder = std::make_unique<FileLock>(file);
    ASSERT_EQ(holder->lock(), 0);

    FileLock waiting(file);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiting.lockWithin(milliseconds(150)), ETIMEDOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(150));

    holder.reset();
    FileLock next(file);
    EXPECT_EQ(next.lockWithin(milliseconds(150)), 0);
}

// A private lock file is the user's alone, and one a link stands in for
// is refused rather than followed.
TEST(FileLock, APrivateLockIsTheUsersAloneAndFollowsNoLink)
{
    TempDir dir;
    const std::string file = dir.file("socket");
    const mode_t before = ::umask(0);
    {
        FileLock lock(file, FileLock::Access::Private);
        EXPECT_EQ(lock.lockWithin(milliseconds(100)), 0);
    }
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat(FileLock::lockPathFor(file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string other = dir.file("other");
    writeBytes(dir.file("elsewhere"), "");
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), FileLock::lockPathFor(other).c_str()), 0);
    FileLock linked(other, FileLock::Access::Private);
    EXPECT_EQ(linked.lockWithin(milliseconds(100)), ELOOP);
    // A shared lock, as the category file's, takes the link as before.
    FileLock shared(other);
    EXPECT_EQ(shared.lockWithin(milliseconds(100)), 0);
}

} // namespace
