/*
 * Passes the base error the path followed by "cannot write to it" in Japanese.
 */
#include "core/ini/IniWriteError.h"

IniWriteError::IniWriteError(const std::string& path)
    : NikoribaError(path + " に書き込めません")
{
}
