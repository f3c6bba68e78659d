#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// The line rules of INI-style files, shared by the store and the in-memory
// document so that both read a file alike.
namespace IniSyntax {

inline constexpr std::string_view kLineEnd = "\r\n";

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

inline bool headerName(std::string_view text, std::string_view& name)
{
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return false;
    name = text.substr(1, text.size() - 2);
    return true;
}

// A key line is any line of a section holding "=" that is not a comment.
inline bool keyOf(std::string_view text, std::string_view& key)
{
    if (text.empty() || text.front() == ';')
        return false;
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = text.substr(0, eq);
    return true;
}

inline bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

inline bool atLineStart(std::string_view data, std::size_t at)
{
    return at == 0 || isLineBreak(data[at - 1]);
}

// Where the line holding at ends, before its line end.
inline std::size_t lineEndOf(std::string_view data, std::size_t at)
{
    while (at < data.size() && !isLineBreak(data[at]))
        ++at;
    return at;
}

// Where the next line starts, given where a line's text stops.
inline std::size_t afterLineEnd(std::string_view data, std::size_t stop)
{
    if (stop < data.size())
        stop += (data[stop] == '\r' && stop + 1 < data.size() && data[stop + 1] == '\n') ? 2 : 1;
    return stop;
}

// Calls visit(at, stop, name) for each section header, in file order: the
// line from at to stop (its line end left out). Only the "[" at a line start
// is looked for, so the other lines are never split.
template<typename Visit>
void forEachHeader(std::string_view data, Visit&& visit)
{
    for (std::size_t from = 0; from < data.size();) {
        const void* hit = std::memchr(data.data() + from, '[', data.size() - from);
        if (!hit)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
        const std::size_t stop = lineEndOf(data, at);
        std::string_view name;
        if (atLineStart(data, at) && headerName(data.substr(at, stop - at), name))
            visit(at, stop, name);
        from = stop;
    }
}

} // namespace IniSyntax
