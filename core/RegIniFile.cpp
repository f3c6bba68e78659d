/*
 * Keeps string settings in a file named after the key, with ".conf" added, under the user's
 * configuration folder. The constructor makes the folders and the file but ignores failure, so
 * reads still go ahead; WriteString checks again and turns a failure into NikoribaError.
 */
#include "core/RegIniFile.h"

#include "core/IniWriteError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool makeFolders(const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const auto slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    // EEXIST counts as success, since another process may make the folder between the stat and the
    // mkdir.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string TRegIniFile::ConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is passed over, as the XDG base directory rules ask.
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config";
}

TRegIniFile::TRegIniFile(const std::string& key)
    : m_ini(ConfigFolder() + "/" + key + ".conf")
{
    ensureExists();
}

bool TRegIniFile::ensureExists() const
{
    const std::string& path = m_ini.FileName();
    if (!makeFolders(path.substr(0, path.find_last_of('/'))))
        return false;
    // Without O_TRUNC an existing file keeps its contents; opening for writing also gives false
    // for a file the user may not write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& def) const
{
    return m_ini.ReadString(section, ident, def);
}

void TRegIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    if (!ensureExists())
        throw NikoribaError("ｷｰ " + section + " の作成に失敗しました");
    try {
        m_ini.WriteString(section, ident, value);
    } catch (const IniWriteError&) {
        throw NikoribaError("'" + ident + "' の設定に失敗しました");
    }
}
