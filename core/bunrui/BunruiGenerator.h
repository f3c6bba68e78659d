#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The readings a new category file left out: how many, and the first few
// of them, each once, as UTF-8 text, for the message that tells of them.
struct LeftOutYomi {
    static constexpr std::size_t kNamed = 5;
    std::size_t count = 0;
    std::vector<std::string> named;
};

// Writes a fresh category file that files every reading of the face file
// under "その他". The file is built beside the target and moved into place
// only when the whole run succeeded, so a failure leaves the target as it
// was. An empty face file path does nothing. Throws FileError, or
// NikoribaError when the category file path names the face file itself.
//
// Readings the category file cannot carry as keys (holding "=", CR or LF,
// or starting with "[" or ";") are left out and counted.
//
// An "IME" or "WXG" file's readings are filed at each change of reading
// from the line before, and lines in a row with one reading count as one.
// A "Mozc" file's readings (UTF-8) are filed as Utf8ToCp932Mapped writes
// them, each once where it first comes (its export is not sorted by
// reading); one with no such form is left out and counted too, each
// reading left out counting once, and named before those that cannot be
// keys.
LeftOutYomi MakeBunruiFile(const std::string& kaoFile, const std::string& bunruiFile,
                           const std::string& fepKind);
