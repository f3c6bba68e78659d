#pragma once

#include <optional>
#include <string>
#include <string_view>

// fcitx5-skk's list of dictionaries: one line per dictionary, "key=value"
// fields split at commas ("type=file,file=PATH,mode=readonly,encoding=…").

// Our line: a file dictionary, read only, in UTF-8, at the absolute path.
std::string SkkListLine(const std::string& path);

// Whether fcitx5-skk can name the file: a comma would split its path.
bool SkkListCanHold(const std::string& path);

// The list with our line added at its end, or none when a line names our file
// already. Every other byte is kept.
std::optional<std::string> WithOurDictionary(std::string_view list, const std::string& path);

// The list without the lines that name our file, or none when no line does.
// Every other byte is kept.
std::optional<std::string> WithoutOurDictionary(std::string_view list, const std::string& path);
