/*
 * Maps a format's exact name, case included, to its enum value, and tells which format has UTF-8
 * faces.
 */
#include "core/kaofile/FaceFormat.h"

FaceFormat FaceFormatOf(std::string_view name)
{
    if (name == "IME")
        return FaceFormat::Ime;
    if (name == "WXG")
        return FaceFormat::Wxg;
    if (name == "Mozc")
        return FaceFormat::Mozc;
    return FaceFormat::Unknown;
}

bool KaoIsUtf8(FaceFormat format)
{
    return format == FaceFormat::Mozc;
}
