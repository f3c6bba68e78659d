/*
 * Writes a text through AtomicFile, stopping at the first step that fails; the result is returned
 * as an errno value or thrown.
 */
#include "core/io/ReplaceFile.h"

#include "core/io/AtomicFile.h"
#include "core/io/FileError.h"

int ReplaceFileContents(const std::string& path, std::string_view text)
{
    AtomicFile file(path);
    int err = file.open();
    if (err == 0)
        err = file.write(text);
    if (err == 0)
        err = file.commit();
    return err;
}

void ReplaceFileWith(const std::string& path, std::string_view text)
{
    if (const int err = ReplaceFileContents(path, text))
        throw FileError::fromErrno(err, path);
}
