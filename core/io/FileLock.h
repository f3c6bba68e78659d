#pragma once

#include <chrono>
#include <string>

// An advisory lock (flock) on a hidden lock file beside a file, so that two
// copies of the program never interleave a read-change-replace of it.
// Held only for one operation.
class FileLock
{
public:
    // Private: the lock file is the user's alone (0600) and a link in its
    // place is refused, for a lock in a folder others may write.
    enum class Access { Shared, Private };

    explicit FileLock(const std::string& path, Access access = Access::Shared);
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Blocks until the lock is held. Returns 0 or an errno value; ENOENT
    // for an empty path, which names no file.
    [[nodiscard]] int lock();
    // The same, giving up with ETIMEDOUT once timeout has passed.
    [[nodiscard]] int lockWithin(std::chrono::milliseconds timeout);

    // ".NAME.lock" beside the file; empty for an empty path.
    static std::string lockPathFor(const std::string& path);

private:
    int open();

    std::string m_lockPath;
    Access m_access;
    int m_fd = -1;
};
