#pragma once

#include "core/io/NikoribaError.h"

#include <string>

// A failed open, read or write of a text file, with the message its cause
// maps to.
class FileError : public NikoribaError
{
public:
    explicit FileError(const std::string& message);

    // Maps errno to its message. The path tells a missing file from a path
    // that leads through a missing folder.
    [[nodiscard]] static FileError fromErrno(int errorCode, const std::string& path);
};
