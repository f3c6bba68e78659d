#include "core/ini/RegIniFile.h"

#include "core/ini/IniWriteError.h"
#include "core/io/XdgFolders.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

std::string TRegIniFile::ConfigFolder()
{
    return XdgBaseFolder("XDG_CONFIG_HOME", ".config");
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
    // Folders made here are for this user alone, as the settings are.
    if (MakeFolders(std::filesystem::path(path).parent_path(), 0700) != 0)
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
