#pragma once

#include "core/ini/IniFile.h"

#include <string>

// The per-user settings store: a key becomes the INI file <key>.conf in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), a section
// of the key a section of that file, and a value a line of the section.
class TRegIniFile
{
public:
    // Creates the folder and an empty file when they are missing, as opening
    // a registry key creates it; a failure here is not reported.
    explicit TRegIniFile(const std::string& key);

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def) const;

    // Throws NikoribaError: "ｷｰ %s の作成に失敗しました" with the section when the
    // folder or file cannot be created, "'%s' の設定に失敗しました" with the
    // value's name when the value cannot be written.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);

    static std::string ConfigFolder();

private:
    [[nodiscard]] bool ensureExists() const;

    TIniFile m_ini;
};
