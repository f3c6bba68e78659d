#include "core/IniFile.h"

#include "core/AtomicFile.h"
#include "core/FileLock.h"
#include "core/IniWriteError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// One line of the file: its text and the line end it had (CR LF, CR, LF or
// none), so that lines we do not touch are written back as they were.
struct Line {
    std::string_view text;
    std::string_view end;
};

// Calls visit(line) for each line; CR LF, lone CR and lone LF all end a line.
template<typename Visit>
void forEachLine(std::string_view data, Visit&& visit)
{
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t stop = pos;
        while (stop < data.size() && data[stop] != '\r' && data[stop] != '\n')
            ++stop;
        std::size_t next = stop;
        if (next < data.size())
            next += (data[next] == '\r' && next + 1 < data.size() && data[next + 1] == '\n') ? 2 : 1;
        visit(Line{data.substr(pos, stop - pos), data.substr(stop, next - stop)});
        pos = next;
    }
}

bool headerName(std::string_view text, std::string_view& name)
{
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return false;
    name = text.substr(1, text.size() - 2);
    return true;
}

// A key line is any line of a section holding "=" that is not a comment.
bool keyOf(std::string_view text, std::string_view& key)
{
    if (text.empty() || text.front() == ';')
        return false;
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = text.substr(0, eq);
    return true;
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Where a new key goes, found without splitting every line: in a big section
// splitting the lines costs more than reading and writing the file. Returns
// false when some line starts with "ident=", which only the line by line pass
// can judge. Otherwise the key is in no section, and only the header lines
// and the last lines of the last section of that name matter.
bool findInsertPoint(std::string_view data, std::string_view section, std::string_view ident,
                     bool& sectionFound, std::size_t& insertAt, bool& insertNeedsLineEnd)
{
    const auto atLineStart = [&](std::size_t at) { return at == 0 || isLineBreak(data[at - 1]); };
    const auto lineEnd = [&](std::size_t at) {
        while (at < data.size() && !isLineBreak(data[at]))
            ++at;
        return at;
    };
    const auto afterLineEnd = [&](std::size_t stop) {
        if (stop < data.size())
            stop += (data[stop] == '\r' && stop + 1 < data.size() && data[stop + 1] == '\n') ? 2 : 1;
        return stop;
    };

    const std::string keyStart = std::string(ident) + '=';
    for (std::size_t from = 0; from < data.size();) {
        const void* hit = ::memmem(data.data() + from, data.size() - from, keyStart.data(), keyStart.size());
        if (!hit)
            break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
        if (atLineStart(at))
            return false;
        from = at + 1;
    }

    // The last header of the section, and where the next header starts.
    sectionFound = false;
    std::size_t bodyStart = 0;
    std::size_t bodyEnd = data.size();
    for (std::size_t from = 0; from < data.size();) {
        const void* hit = std::memchr(data.data() + from, '[', data.size() - from);
        if (!hit)
            break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
        from = at + 1;
        if (!atLineStart(at))
            continue;
        const std::size_t stop = lineEnd(at);
        std::string_view name;
        if (!headerName(data.substr(at, stop - at), name))
            continue;
        if (name == section) {
            sectionFound = true;
            bodyStart = afterLineEnd(stop);
            bodyEnd = data.size();
            insertAt = bodyStart;
            insertNeedsLineEnd = stop == data.size();
        } else if (sectionFound && bodyEnd == data.size()) {
            bodyEnd = at;
        }
        from = stop;
    }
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

// Reads the whole file. Returns 0 or an errno value.
int readFile(const std::string& path, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    char block[65536];
    int result = 0;
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result = errno;
            break;
        }
        if (n == 0)
            break;
        out.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
}

// Builds the changed content from the current one; false when nothing changes.
using Change = std::function<bool(std::string_view current, std::string& changed)>;

// One read-change-replace of the file under its lock. Returns 0 or errno.
int update(const std::string& path, const Change& change)
{
    AtomicFile file(path);
    const std::string& target = file.targetPath();
    FileLock lock(target);
    std::string current;
    std::string changed;

    // Without a lock file yet, make sure there is something to write before
    // creating one: an operation that changes nothing creates no file.
    if (::access(FileLock::lockPathFor(target).c_str(), F_OK) != 0) {
        const int err = readFile(target, current);
        if (err != 0 && err != ENOENT)
            return err;
        if (!change(current, changed))
            return 0;
    }
    if (const int err = lock.lock())
        return err;
    if (const int err = readFile(target, current); err != 0 && err != ENOENT)
        return err;
    changed.clear();
    if (!change(current, changed))
        return 0;
    if (const int err = file.open())
        return err;
    if (const int err = file.write(changed))
        return err;
    return file.commit();
}

} // namespace

TIniFile::TIniFile(std::string fileName)
    : m_fileName(std::move(fileName))
{
}

void TIniFile::ReadSection(const std::string& section, std::vector<std::string>& keys) const
{
    keys.clear();
    std::string data;
    if (readFile(m_fileName, data) != 0)
        return;
    std::unordered_set<std::string_view> seen;
    bool inSection = false;
    forEachLine(data, [&](const Line& line) {
        std::string_view name;
        if (headerName(line.text, name)) {
            inSection = name == section;
            return;
        }
        std::string_view key;
        if (inSection && keyOf(line.text, key) && seen.insert(key).second)
            keys.emplace_back(key);
    });
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) const
{
    std::string data;
    if (readFile(m_fileName, data) != 0)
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
    const int err = update(m_fileName, [&](std::string_view current, std::string& changed) {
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
                const std::size_t after = static_cast<std::size_t>(line.end.data() - current.data()) + line.end.size();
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
    update(m_fileName, [&](std::string_view current, std::string& changed) {
        return rewriteKeyLines(current, section, ident, nullptr, changed);
    });
}

void TIniFile::EraseSection(const std::string& section)
{
    const int err = update(m_fileName, [&](std::string_view current, std::string& changed) {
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
