#include "core/settings/DefaultCollection.h"

#include "core/io/ReadFile.h"
#include "core/io/ReplaceFile.h"
#include "core/io/XdgFolders.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

// The program's file copied to the user's, whole or not at all.
bool copyWhole(const std::string& from, const std::string& to)
{
    std::string bytes;
    return ReadWholeFile(from, bytes) == 0 && ReplaceFileContents(to, bytes) == 0;
}

} // namespace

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
    if (MakeFolders(folder, 0700) != 0 || !copyWhole(program, own))
        return program;
    return own;
}
