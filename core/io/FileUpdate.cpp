#include "core/io/FileUpdate.h"

#include "core/io/AtomicFile.h"
#include "core/io/FileLock.h"
#include "core/io/XdgFolders.h"

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace {

// One read and change: 0 with whether to write, or the errno that ends the
// update.
int look(const std::string& target, const FileUpdateSteps& steps, const FileContentChange& change,
         std::string& changed, bool& write)
{
    FileContent current;
    current.error = steps.read(target, current.bytes);
    if (current.error != 0 && current.error != ENOENT && !steps.changeFailedReads)
        return current.error;
    changed.clear();
    write = change(current, changed);
    return 0;
}

} // namespace

int UpdateFile(const std::string& path, const FileUpdateSteps& steps, const FileContentChange& change)
{
    AtomicFile file(path);
    const std::string& target = file.targetPath();
    FileLock lock(target);
    std::string changed;
    bool write = false;

    // Without a lock file yet, make sure there is something to write before
    // creating one: an operation that changes nothing creates no file.
    if (steps.alwaysLookFirst || ::access(FileLock::lockPathFor(target).c_str(), F_OK) != 0) {
        if (const int err = look(target, steps, change, changed, write))
            return err;
        if (!write)
            return 0;
        if (steps.folderMode != 0) {
            if (const int err = MakeFolders(std::filesystem::path(target).parent_path(), steps.folderMode))
                return err;
        }
    }
    if (const int err = lock.lock())
        return err;
    if (const int err = look(target, steps, change, changed, write))
        return err;
    if (!write)
        return 0;
    if (const int err = file.open())
        return err;
    if (const int err = file.write(changed))
        return err;
    return file.commit();
}

int UpdateFile(const std::string& path, const FileChange& change)
{
    return UpdateFile(path, FileUpdateSteps{}, [&change](const FileContent& current, std::string& changed) {
        return change(current.bytes, changed);
    });
}
