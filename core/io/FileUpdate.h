#pragma once

#include "core/io/ReadFile.h"

#include <functional>
#include <string>
#include <string_view>

// What one read of the file found: 0, ENOENT for a missing file or the
// errno of a failed read, and the bytes read.
struct FileContent {
    int error = 0;
    std::string bytes;
};

// How an update reads its file and prepares for the write.
struct FileUpdateSteps {
    // Reads the file at the path; 0 or an errno value, as ReadWholeFile.
    std::function<int(const std::string& path, std::string& out)> read = ReadWholeFile;
    // A failed read goes to the change, which says what the file becomes;
    // otherwise any failure but ENOENT ends the update with its errno.
    bool changeFailedReads = false;
    // Looks at the file before taking the lock every time, so that a change
    // that changes nothing never waits for the lock or fails on it;
    // otherwise only while there is no lock file yet.
    bool alwaysLookFirst = false;
    // The mode (less the umask) of missing folders made once there is
    // something to write; 0 makes none.
    unsigned folderMode = 0;
};

// Builds the changed content from the current one; false when nothing
// changes.
using FileContentChange = std::function<bool(const FileContent& current, std::string& changed)>;

// One read-change-replace of the file under its lock (FileLock): the file is
// read, changed in memory and replaced atomically (AtomicFile) once, or left
// as it was. A change that changes nothing writes nothing and creates no
// file. A symbolic link is followed. Returns 0 or an errno value.
[[nodiscard]] int UpdateFile(const std::string& path, const FileUpdateSteps& steps,
                             const FileContentChange& change);

// Builds the changed content from the current one (empty for a missing
// file); false when nothing changes.
using FileChange = std::function<bool(std::string_view current, std::string& changed)>;

// The same with the first steps: the file read whole, a failed read ending
// the update, no folders made.
[[nodiscard]] int UpdateFile(const std::string& path, const FileChange& change);
