#pragma once

#include <string>
#include <sys/types.h>
#include <time.h>

// What tells whether a file is still the one read before: the same file,
// unchanged since. A rewrite that puts the old size and modification time
// back still moves the change time on.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    // The clock, as file times are stamped, just before the look.
    timespec lookedAt{};

    // A file that cannot be looked at does not exist.
    static FileIdentity Of(const std::string& path);

    // Whether a later change is sure to show: the file changed last before
    // the clock tick of the look. A change within that tick may keep the
    // size and the times, so what was read then must be read again.
    bool Settled() const;

    // The same file, unchanged; when it was looked at does not count.
    bool operator==(const FileIdentity& other) const;

    // Whether what was read at this look still stands for the file at path:
    // the file had settled then (or was missing), and is the same file,
    // unchanged (or still missing), now.
    bool StillHolds(const std::string& path) const;
};
