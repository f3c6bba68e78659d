#pragma once

#include <cstddef>
#include <string>

// Writes a fresh category file that files every reading of the face file
// under "その他". The file is built beside the target and moved into place
// only when the whole run succeeded, so a failure leaves the target as it
// was. An empty face file path does nothing. Throws FileError, or
// NikoribaError when the category file path names the face file itself.
//
// Readings the category file cannot carry as keys (holding "=", CR or LF,
// or starting with "[" or ";") are left out. Returns how many lines were
// left out for them.
//
// An "IME" or "WXG" file's readings are filed at each change of reading
// from the line before, and lines in a row with one reading count as one.
// A "Mozc" file's readings (UTF-8) are filed as Utf8ToCp932Mapped writes
// them, each once where it first comes (its export is not sorted by
// reading); one with no such form is left out and counted too, each
// reading left out counting once.
std::size_t MakeBunruiFile(const std::string& kaoFile, const std::string& bunruiFile,
                           const std::string& fepKind);
