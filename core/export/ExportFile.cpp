/*
 * Checks an export's target and replaces its file in two separate calls. ReplaceExportFile
 * compares no paths, so CheckExportTarget has to come first.
 */
#include "core/export/ExportFile.h"

#include "core/export/ExportError.h"
#include "core/io/NikoribaError.h"
#include "core/io/ReplaceFile.h"

#include <filesystem>

void CheckExportTarget(const std::string& outFile, const std::string& bunruiFile, const std::string& kaoFile)
{
    std::error_code error; // either one missing: not the same file
    // Compares the files, not the spelling: a link or relative path to the same file counts.
    if (std::filesystem::equivalent(outFile, bunruiFile, error))
        throw NikoribaError("書き出し先が分類ファイルと同じです");
    if (std::filesystem::equivalent(outFile, kaoFile, error))
        throw NikoribaError("書き出し先が顔文字ファイルと同じです");
}

void ReplaceExportFile(const std::string& path, std::string_view text)
{
    if (const int err = ReplaceFileContents(path, text))
        throw ExportError(path, err);
}
