#pragma once

#include "core/io/NikoribaError.h"

#include <string>

// A category file (or settings file) that could not be written.
class IniWriteError : public NikoribaError
{
public:
    explicit IniWriteError(const std::string& path);
};
