#include "core/ini/IniFile.h"

#include "core/ini/IniSyntax.h"
#include "core/ini/IniWriteError.h"
#include "core/ini/ViewSet.h"
#include "core/io/FileUpdate.h"
#include "core/io/ReadFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

using namespace IniSyntax;

// Where a new key goes, found without splitting every line: in a big section
// splitting the lines costs more than reading and writing the file. Returns
// false when some line starts with "ident=", which only the line by line pass
// can judge. Otherwise the key is in no section, and only the header lines
// and the last lines of the last section of that name matter.
bool findInsertPoint(std::string_view data, std::string_view section, std::string_view ident,
                     bool& sectionFound, std::size_t& insertAt, bool& insertNeedsLineEnd)
{
    const std::string keyStart = std::string(ident) + '=';
    for (std::size_t from = 0; from < data.size();) {
        const void* hit = ::memmem(data.data() + from, data.size() - from, keyStart.data(), keyStart.size());
        if (!hit)
            break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
        if (atLineStart(data, at))
            return false;
        from = at + 1;
    }

    // The last header of the section, and where the next header starts.
    sectionFound = false;
    std::size_t bodyStart = 0;
    std::size_t bodyEnd = data.size();
    forEachHeader(data, [&](std::size_t at, std::size_t stop, std::string_view name) {
        if (name == section) {
            sectionFound = true;
            bodyStart = afterLineEnd(data, stop);
            bodyEnd = data.size();
            insertAt = bodyStart;
            insertNeedsLineEnd = stop == data.size();
        } else if (sectionFound && bodyEnd == data.size()) {
            bodyEnd = at;
        }
    });
    if (!sectionFound)
        return true;

    // Back from the end of the section to its last key line.
    std::size_t end = bodyEnd;
    while (end > bodyStart) {
        std::size_t textEnd = end;
        if (isLineBreak(data[textEnd - 1])) {
            --textEnd;
            if (data[textEnd] == '\n' && textEnd > bodyStart && data[textEnd - 1] == '\r')
                --textEnd;
        }
        std::size_t textStart = textEnd;
        while (textStart > bodyStart && !isLineBreak(data[textStart - 1]))
            --textStart;
        std::string_view key;
        if (keyOf(data.substr(textStart, textEnd - textStart), key)) {
            insertAt = end;
            insertNeedsLineEnd = textEnd == end;
            break;
        }
        end = textStart;
    }
    return true;
}

// Copies the file, giving every line of the key in the section the text
// given, or dropping it when there is none. False when the key is not there.
bool rewriteKeyLines(std::string_view current, std::string_view section, std::string_view ident,
                     const std::string* replacement, std::string& changed)
{
    bool inSection = false;
    bool found = false;
    changed.reserve(current.size() + (replacement ? replacement->size() : 0));
    forEachLine(current, [&](const Line& line) {
        std::string_view name;
        std::string_view key;
        if (headerName(line.text, name)) {
            inSection = name == section;
        } else if (inSection && keyOf(line.text, key) && key == ident) {
            found = true;
            if (replacement)
                changed.append(*replacement).append(line.end);
            return;
        }
        changed.append(line.text).append(line.end);
    });
    return found;
}

} // namespace

TIniFile::TIniFile(std::string fileName)
    : m_fileName(std::move(fileName))
{
}

namespace {

// Calls visit(body) with the lines of each section of that name, in file
// order. The headers are found by their "[" at a line start, so only the
// lines of those sections are split.
template<typename Visit>
void forEachSectionBody(std::string_view data, std::string_view section, Visit&& visit)
{
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t bodyStart = kNone; // set while in a section of that name
    forEachHeader(data, [&](std::size_t at, std::size_t stop, std::string_view name) {
        if (bodyStart != kNone)
            visit(data.substr(bodyStart, at - bodyStart));
        bodyStart = name == section ? afterLineEnd(data, stop) : kNone;
    });
    if (bodyStart != kNone)
        visit(data.substr(bodyStart));
}

} // namespace

void TIniFile::ReadSection(const std::string& section, std::vector<std::string>& keys) const
{
    keys.clear();
    std::string data;
    if (ReadWholeFile(m_fileName, data) != 0)
        return;
    std::vector<std::string_view> found;
    forEachSectionBody(data, section, [&](std::string_view body) {
        forEachLine(body, [&](const Line& line) {
            std::string_view key;
            if (keyOf(line.text, key))
                found.push_back(key);
        });
    });
    // A flat set: a node per key would cost more than reading the file.
    ViewSet seen(found.size());
    keys.reserve(found.size());
    for (const std::string_view key : found) {
        if (seen.insert(key))
            keys.emplace_back(key);
    }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) const
{
    std::string data;
    if (ReadWholeFile(m_fileName, data) != 0)
        return def;
    bool inSection = false;
    bool found = false;
    std::string value;
    forEachLine(data, [&](const Line& line) {
        std::string_view name;
        if (found)
            return;
        if (headerName(line.text, name)) {
            inSection = name == section;
            return;
        }
        std::string_view key;
        if (inSection && keyOf(line.text, key) && key == ident) {
            value.assign(line.text.substr(key.size() + 1));
            found = true;
        }
    });
    return found ? value : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    const std::string wanted = ident + "=" + value;
    const int err = UpdateFile(m_fileName, [&](std::string_view current, std::string& changed) {
        // First pass: is the key there, and where does the last section of
        // that name end its keys?
        bool inSection = false;
        bool keyFound = false;
        bool keyUpToDate = true;
        bool sectionFound = false;
        std::size_t insertAt = 0; // offset after the line to insert behind
        bool insertNeedsLineEnd = false;
        if (!findInsertPoint(current, section, ident, sectionFound, insertAt, insertNeedsLineEnd)) {
            forEachLine(current, [&](const Line& line) {
                std::string_view name;
                const std::size_t after
                    = static_cast<std::size_t>(line.end.data() - current.data()) + line.end.size();
                if (headerName(line.text, name)) {
                    inSection = name == section;
                    if (inSection) {
                        sectionFound = true;
                        insertAt = after;
                        insertNeedsLineEnd = line.end.empty();
                    }
                    return;
                }
                std::string_view key;
                if (inSection && keyOf(line.text, key)) {
                    insertAt = after;
                    insertNeedsLineEnd = line.end.empty();
                    if (key == ident) {
                        keyFound = true;
                        keyUpToDate = keyUpToDate && line.text == wanted;
                    }
                }
            });
        }

        if (keyFound) {
            if (keyUpToDate)
                return false;
            rewriteKeyLines(current, section, ident, &wanted, changed);
            return true;
        }

        changed.reserve(current.size() + section.size() + wanted.size() + 8);
        if (sectionFound) {
            changed.append(current.substr(0, insertAt));
            if (insertNeedsLineEnd)
                changed.append(kLineEnd);
            changed.append(wanted).append(kLineEnd);
            changed.append(current.substr(insertAt));
            return true;
        }
        changed.append(current);
        if (!current.empty()) {
            if (current.back() != '\r' && current.back() != '\n')
                changed.append(kLineEnd);
            changed.append(kLineEnd); // a blank line between sections
        }
        changed.append("[").append(section).append("]").append(kLineEnd);
        changed.append(wanted).append(kLineEnd);
        return true;
    });
    if (err != 0)
        throw IniWriteError(m_fileName);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    // Nothing is reported: a reading that could not be removed stays in both
    // sections, which loses nothing.
    (void)UpdateFile(m_fileName, [&](std::string_view current, std::string& changed) {
        return rewriteKeyLines(current, section, ident, nullptr, changed);
    });
}

void TIniFile::EraseSection(const std::string& section)
{
    const int err = UpdateFile(m_fileName, [&](std::string_view current, std::string& changed) {
        bool inSection = false;
        bool removed = false;
        changed.reserve(current.size());
        forEachLine(current, [&](const Line& line) {
            std::string_view name;
            if (headerName(line.text, name))
                inSection = name == section;
            if (inSection) {
                removed = true;
                return;
            }
            changed.append(line.text).append(line.end);
        });
        return removed;
    });
    if (err != 0)
        throw IniWriteError(m_fileName);
}
