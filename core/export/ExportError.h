#pragma once

#include "core/io/NikoribaError.h"

#include <string>

// An export that could not write its file: the message names the file and
// the cause, "PATH に書き込めません。" and a line such as "ディスクがいっぱいです".
class ExportError : public NikoribaError
{
public:
    ExportError(const std::string& path, int errorCode);

    // The cause's line for errno, in plain Japanese.
    static std::string Cause(int errorCode);
};
