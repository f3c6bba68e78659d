#include "core/settings/DefaultCollection.h"

#include "core/io/ReadFile.h"
#include "core/io/ReplaceFile.h"
#include "core/io/XdgFolders.h"

#include <filesystem>
#include <sys/stat.h>

std::string DefaultCollectionFile(const std::string& dataFolder, const std::string& name,
                                  bool dataFolderWritable)
{
    const std::string program = dataFolder + name;
    if (dataFolderWritable)
        return program;
    const std::filesystem::path folder
        = std::filesystem::path(XdgBaseFolder("XDG_DATA_HOME", ".local/share")) / "nikoriba";
    const std::string own = (folder / name).native();
    struct stat status {};
    if (::stat(own.c_str(), &status) == 0)
        return own; // the user's copy, edited or not, is never replaced
    // Read first: without the program's file there is nothing to copy, and
    // no folder is left behind for it.
    std::string bytes;
    if (ReadWholeFile(program, bytes) != 0 || MakeFolders(folder, 0700) != 0
        || ReplaceFileContents(own, bytes) != 0)
        return program;
    return own;
}
