#pragma once

#include "core/state/StateFile.h"

#include <cstddef>
#include <string>

// The shortcut this program asked the desktop's GlobalShortcuts portal for,
// kept in a tiny StateFile (a header line, then the trigger and LF): a
// portal's shortcut works only while a session of ours is open, so each
// start opens one again when this file names a trigger. A trigger is
// printable ASCII without spaces, at most MaxBytes; anything else reads as
// none.
class ShortcutRecord
{
public:
    static constexpr std::size_t MaxBytes = 256;

    // "global-shortcut" in the StateFolder().
    static std::string DefaultPath();

    explicit ShortcutRecord(std::string path);

    // The kept trigger; empty for a missing, unreadable or damaged file.
    std::string Load() const;

    // Replaces the file as a whole (missing folders are made). A trigger
    // that could not be read back is not written and false is returned.
    // Throws FileError when the write fails; the file is then as it was.
    bool Save(const std::string& trigger);

    static bool IsValid(const std::string& trigger);

private:
    StateFile file() const;

    std::string m_path;
};
