#pragma once

#include <string>

// An advisory lock (flock) on a hidden lock file beside a file, so that two
// copies of the program never interleave a read-change-replace of it.
// Held only for one operation.
class FileLock
{
public:
    explicit FileLock(const std::string& path);
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Blocks until the lock is held. Returns 0 or an errno value; ENOENT
    // for an empty path, which names no file.
    [[nodiscard]] int lock();

    // ".NAME.lock" beside the file; empty for an empty path.
    static std::string lockPathFor(const std::string& path);

private:
    std::string m_lockPath;
    int m_fd = -1;
};
