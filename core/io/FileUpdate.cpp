/*
 * Reads a file, lets a callback build its new content and swaps that in under a lock. When no lock
 * file exists yet, UpdateFile() tries the change unlocked and stops if nothing would change.
 * Otherwise it locks, then reads and calls the change again, because another process may have
 * written in between.
 */
#include "core/io/FileUpdate.h"

#include "core/io/AtomicFile.h"
#include "core/io/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    // The size is only a hint; the loop below reads until the end whatever it says.
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    char block[65536];
    int result = 0;
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result = errno;
            break;
        }
        if (n == 0)
            break;
        out.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
}

int UpdateFile(const std::string& path, const FileChange& change)
{
    AtomicFile file(path);
    const std::string& target = file.targetPath();
    // Locking the resolved target gives callers coming through a link the same lock file as those
    // using the real path.
    FileLock lock(target);
    std::string current;
    std::string changed;

    // Without a lock file yet, make sure there is something to write before
    // creating one: an operation that changes nothing creates no file.
    if (::access(FileLock::lockPathFor(target).c_str(), F_OK) != 0) {
        const int err = ReadWholeFile(target, current);
        if (err != 0 && err != ENOENT)
            return err;
        if (!change(current, changed))
            return 0;
    }
    if (const int err = lock.lock())
        return err;
    if (const int err = ReadWholeFile(target, current); err != 0 && err != ENOENT)
        return err;
    // The callback may run twice, so what the unlocked try built is dropped first.
    changed.clear();
    if (!change(current, changed))
        return 0;
    if (const int err = file.open())
        return err;
    if (const int err = file.write(changed))
        return err;
    return file.commit();
}
