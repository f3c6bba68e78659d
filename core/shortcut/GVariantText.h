#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text form of GVariant strings and string arrays, as the gsettings
// command prints and reads them: 'text' or "it's", ['a', 'b'], @as [].
class GVariantText
{
public:
    // One string, quoted; nothing when the text is not exactly one.
    static std::optional<std::string> ParseString(std::string_view text);
    // An array of strings, or one string as an array of it: the keys a
    // shortcut is kept in are one or the other, by schema and version.
    static std::optional<std::vector<std::string>> ParseStrings(std::string_view text);

    // In single quotes; a quote, a backslash and control characters escaped.
    static std::string Quote(std::string_view text);
    static std::string FormatStrings(const std::vector<std::string>& strings);
};
