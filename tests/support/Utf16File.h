#pragma once

#include <string>
#include <string_view>

// Each UTF-16 unit of a text, little-endian unless told otherwise, with no
// byte order mark before them.
inline std::string utf16Units(std::u16string_view text, bool bigEndian = false)
{
    std::string bytes;
    for (const char16_t unit : text) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// A file as Windows writes "Unicode" text: a byte order mark, then each
// UTF-16 unit, little-endian unless told otherwise.
inline std::string utf16File(std::u16string_view text, bool bigEndian = false)
{
    return (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + utf16Units(text, bigEndian);
}
