#pragma once

#include <string_view>

// The layouts a face file can be in. The setting keeps the name; an
// unknown name (even "ime") is a format of no entries.
enum class FaceFormat { Ime, Wxg, Mozc, Unknown };

// The format of a stored name, compared byte for byte.
FaceFormat FaceFormatOf(std::string_view name);

// True for the formats whose faces are UTF-8 text; the others' faces are
// Shift_JIS bytes.
bool KaoIsUtf8(FaceFormat format);
