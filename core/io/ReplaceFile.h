#pragma once

#include <string>
#include <string_view>

// Replaces the file with the text as a whole (AtomicFile), or leaves it as
// it was: 0, or the errno of the step that failed.
[[nodiscard]] int ReplaceFileContents(const std::string& path, std::string_view text);

// The same, throwing FileError.
void ReplaceFileWith(const std::string& path, std::string_view text);
