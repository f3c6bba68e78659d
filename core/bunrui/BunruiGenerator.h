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
// A "Mozc" file's readings (UTF-8) are filed as Utf8ToCp932Mapped writes
// them; one with no such form is left out and counted too. Lines in a row
// whose readings are filed alike count as one.
std::size_t MakeBunruiFile(const std::string& kaoFile, const std::string& bunruiFile,
                           const std::string& fepKind);
