#pragma once

#include <filesystem>
#include <string>

// The user's home folder: HOME, else the user database, else /tmp.
std::string HomeFolder();

// An XDG base folder: the variable when it holds an absolute path, else
// underHome (such as ".local/state") in the home folder; no trailing slash.
std::string XdgBaseFolder(const char* variable, const char* underHome);

// The folder and its missing parents, new ones with the given mode (less
// the umask). Returns 0 or an errno value.
int MakeFolders(const std::filesystem::path& folder, unsigned mode);
