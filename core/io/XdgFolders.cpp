/*
 * Finds the home folder and the XDG base folders, and creates chains of folders.
 */
#include "core/io/XdgFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void dropTrailingSlashes(std::string& path)
{
    // Stops at one character, so "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

} // namespace

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    // A HOME that is set but empty counts as unset.
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : "/tmp";
    }
    return home;
}

std::string XdgBaseFolder(const char* variable, const char* underHome)
{
    const char* value = std::getenv(variable);
    std::string base;
    if (value && value[0] == '/') {
        base = value;
    } else {
        base = HomeFolder();
        dropTrailingSlashes(base);
        base.append("/").append(underHome);
    }
    dropTrailingSlashes(base);
    return base;
}

int MakeFolders(const std::filesystem::path& folder, unsigned mode)
{
    if (folder.empty())
        return 0;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    // For "/a/b/c" with only "/a" present, the recursion stops at "/a", then b and c are made on
    // the way back.
    if (folder.has_relative_path() && folder.parent_path() != folder) {
        if (const int err = MakeFolders(folder.parent_path(), mode))
            return err;
    }
    // EEXIST is no failure: another process may have made the folder since the stat, and for
    // "a/b/" the recursion has already made "a/b".
    if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
        return errno;
    return 0;
}
