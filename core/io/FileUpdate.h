#pragma once

#include <functional>
#include <string>
#include <string_view>

// Reads the whole file into out. Returns 0 or an errno value.
[[nodiscard]] int ReadWholeFile(const std::string& path, std::string& out);

// Builds the changed content from the current one (empty for a missing
// file); false when nothing changes.
using FileChange = std::function<bool(std::string_view current, std::string& changed)>;

// One read-change-replace of the file under its lock: the file is read once,
// changed in memory and replaced atomically once, or left as it was. A change
// that changes nothing writes nothing and creates no file. Returns 0 or an
// errno value.
[[nodiscard]] int UpdateFile(const std::string& path, const FileChange& change);
