/*
 * Reads and writes one small file under a size limit. Read hands back an errno with the bytes,
 * while Update and Replace throw it as FileError. Update builds the new bytes from what the file
 * holds; Replace never looks at it.
 */
#include "core/state/StateFile.h"

#include "core/io/AtomicFile.h"
#include "core/io/FileError.h"
#include "core/io/ReplaceFile.h"
#include "core/io/XdgFolders.h"

#include <filesystem>

namespace {

constexpr unsigned kFolderMode = 0700;

} // namespace

StateFile::StateFile(std::string path, std::size_t maxBytes)
    : m_path(std::move(path))
    , m_maxBytes(maxBytes)
{
}

FileContent StateFile::Read() const
{
    FileContent content;
    content.error = ReadFileUpTo(m_path, m_maxBytes, content.bytes);
    return content;
}

void StateFile::Update(const FileContentChange& change) const
{
    const std::string target = AtomicFile(m_path).targetPath();
    FileUpdateSteps steps;
    const std::size_t maxBytes = m_maxBytes;
    // The same limit as in Read, so an oversized file fails here too.
    steps.read
        = [maxBytes](const std::string& path, std::string& out) { return ReadFileUpTo(path, maxBytes, out); };
    // A failed read still reaches the change, which can then start a missing or damaged file
    // afresh.
    steps.changeFailedReads = true;
    steps.alwaysLookFirst = true;
    steps.folderMode = kFolderMode;
    if (const int err = UpdateFile(target, steps, change))
        throw FileError::fromErrno(err, target);
}

void StateFile::Replace(std::string_view text) const
{
    const std::string target = AtomicFile(m_path).targetPath();
    // The folders must exist before the file can be written into them.
    if (const int err = MakeFolders(std::filesystem::path(target).parent_path(), kFolderMode))
        throw FileError::fromErrno(err, target);
    ReplaceFileWith(target, text);
}
