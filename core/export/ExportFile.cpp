#include "core/export/ExportFile.h"

#include "core/export/ExportError.h"
#include "core/io/AtomicFile.h"
#include "core/io/FileError.h"
#include "core/io/NikoribaError.h"

#include <filesystem>

namespace {

int replaceFile(const std::string& path, std::string_view text)
{
    AtomicFile file(path);
    int err = file.open();
    if (err == 0)
        err = file.write(text);
    if (err == 0)
        err = file.commit();
    return err;
}

} // namespace

void CheckExportTarget(const std::string& outFile, const std::string& bunruiFile, const std::string& kaoFile)
{
    std::error_code error; // either one missing: not the same file
    if (std::filesystem::equivalent(outFile, bunruiFile, error))
        throw NikoribaError("書き出し先が分類ファイルと同じです");
    if (std::filesystem::equivalent(outFile, kaoFile, error))
        throw NikoribaError("書き出し先が顔文字ファイルと同じです");
}

void ReplaceFileWith(const std::string& path, std::string_view text)
{
    if (const int err = replaceFile(path, text))
        throw FileError::fromErrno(err, path);
}

void ReplaceExportFile(const std::string& path, std::string_view text)
{
    if (const int err = replaceFile(path, text))
        throw ExportError(path, err);
}
