#pragma once

#include "core/io/FileUpdate.h"

#include <cstddef>
#include <string>
#include <string_view>

// One of the program's own small files, such as those in the state folder.
// It is read only when it is a regular file no larger than the largest the
// program writes, so a FIFO, a device or a huge file in its place reads as
// damaged and never hangs the program. Folders made for it are for this
// user alone (0700): what it keeps tells what the user did. Every write
// replaces the file atomically or leaves it as it was.
class StateFile
{
public:
    StateFile(std::string path, std::size_t maxBytes);

    const std::string& path() const { return m_path; }

    // What the file holds now: error 0 with its bytes, ENOENT for a missing
    // file, another errno for one that cannot be read or is not such a file.
    FileContent Read() const;

    // One read-change-replace under the file's lock. The change sees each
    // read as Read gives it and builds the file's new bytes, false when
    // nothing changes; it may run twice. Nothing is created (no folder, no
    // lock file) when there is nothing to write. Throws FileError when the
    // write fails; the file is then as it was.
    void Update(const FileContentChange& change) const;

    // Replaces the file as a whole, making its missing folders. Throws
    // FileError when the write fails; the file is then as it was.
    void Replace(std::string_view text) const;

private:
    std::string m_path;
    std::size_t m_maxBytes;
};
