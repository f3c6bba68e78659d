#include "core/ini/RegIniFile.h"

#include "core/ini/IniWriteError.h"
#include "core/io/XdgFolders.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder and its missing parents; the ones made here are for this user
// alone, as the settings are.
bool makeFolders(const fs::path& folder)
{
    std::vector<fs::path> missing;
    for (fs::path at = folder; at.has_relative_path(); at = at.parent_path()) {
        std::error_code error;
        if (fs::status(at, error).type() != fs::file_type::not_found)
            break;
        missing.push_back(at);
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return false;
    // Made with the umask's mode; keep only the owner's bits of it.
    for (const fs::path& made : missing) {
        fs::permissions(made, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, error);
        if (error)
            return false;
    }
    return true;
}

} // namespace

std::string TRegIniFile::ConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    return HomeFolder() + "/.config";
}

TRegIniFile::TRegIniFile(const std::string& key)
    : m_ini(ConfigFolder() + "/" + key + ".conf")
{
    // Reading needs neither the folder nor the file; a write makes them
    // again and reports a failure.
    (void)ensureExists();
}

bool TRegIniFile::ensureExists() const
{
    const std::string& path = m_ini.FileName();
    if (!makeFolders(fs::path(path).parent_path()))
        return false;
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
