#pragma once

#include <chrono>
#include <string>

// Mozc's own lock on a file of its profile folder (its ProcessMutex): a
// write lock (fcntl) on ".NAME.lock", made read-only while held, removed
// when let go. Mozc's dictionary tool holds the one of user_dictionary.db
// as long as it is open.
class MozcLock
{
public:
    explicit MozcLock(std::string lockPath);
    ~MozcLock();

    MozcLock(const MozcLock&) = delete;
    MozcLock& operator=(const MozcLock&) = delete;

    // Tries until the lock is held or the time has passed: 0, EWOULDBLOCK
    // while another process holds it, or the errno of a failed open.
    [[nodiscard]] int lockWithin(std::chrono::milliseconds timeout);

private:
    int tryLock();

    std::string m_path;
    int m_fd = -1;
};
