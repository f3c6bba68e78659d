#pragma once

#include <string>
#include <vector>

// An INI-style file of sections and keys, read and changed one operation at a
// time. Holds only its path: each operation reads the file as it is at that
// moment and each change replaces the file atomically under a lock.
// Names match byte for byte; nothing is trimmed or escaped.
class TIniFile
{
public:
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return m_fileName; }

    // Every key of the section in file order, each once. A missing file or
    // section gives an empty list. Never fails.
    void ReadSection(const std::string& section, std::vector<std::string>& keys) const;

    // The value of the first line of the key, or def when there is none.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def) const;

    // Throws IniWriteError.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);

    // Removes every line of the key; a failure is not reported.
    void DeleteKey(const std::string& section, const std::string& ident);

    // Throws IniWriteError.
    void EraseSection(const std::string& section);

private:
    std::string m_fileName;
};
