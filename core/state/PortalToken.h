#pragma once

#include "core/state/StateFile.h"

#include <cstddef>
#include <string>

// The restore token the RemoteDesktop portal (version 2 on) gives for a
// session it may start again without asking, kept in a tiny StateFile: a
// header line, then the token and LF. A token is printable ASCII without
// spaces and at most MaxBytes long; anything else is not ours and reads as
// no token. The folder is made private (0700): the token stands for the
// user's permission to type into other windows.
class PortalToken
{
public:
    static constexpr std::size_t MaxBytes = 1024;

    // "portal-token" in the StateFolder().
    static std::string DefaultPath();

    explicit PortalToken(std::string path);

    const std::string& FileName() const { return m_path; }

    // The kept token; empty for a missing, unreadable or damaged file.
    std::string Load() const;

    // Replaces the file as a whole (missing folders are made). A token that
    // could not be read back is not written and false is returned. Throws
    // FileError when the write fails; the file is then as it was.
    bool Save(const std::string& token);

    static bool IsValid(const std::string& token);

private:
    StateFile file() const;

    std::string m_path;
};
