#pragma once

#include <string>
#include <string_view>

// Throws NikoribaError when an export would replace the category file or
// the face file it is made from: the user's collection would be lost.
void CheckExportTarget(const std::string& outFile, const std::string& bunruiFile, const std::string& kaoFile);

// Replaces an export's file with the text as a whole, or leaves it as it
// was. Throws ExportError, which names the file.
void ReplaceExportFile(const std::string& path, std::string_view text);
