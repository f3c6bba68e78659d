#include "core/feed/skk/SkkDictionaryList.h"

namespace {

constexpr std::string_view kSpace = " \t\r\f\v";

// Whether the line names the file, as fcitx5-skk reads it: trimmed, split at
// commas.
bool namesFile(std::string_view line, const std::string& path)
{
    const std::size_t first = line.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return false;
    line = line.substr(first, line.find_last_not_of(kSpace) + 1 - first);
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(',', start);
        if (end == std::string_view::npos)
            end = line.size();
        const std::string_view field = line.substr(start, end - start);
        if (field.substr(0, 5) == "file=" && field.substr(5) == path)
            return true;
        start = end + 1;
    }
    return false;
}

// Calls f(line, lineWithItsLf) for each line.
template<typename F>
void forEachLine(std::string_view list, F f)
{
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? list.size() : end + 1;
        if (end == std::string_view::npos)
            end = list.size();
        f(list.substr(start, end - start), list.substr(start, next - start));
        start = next;
    }
}

} // namespace

std::string SkkListLine(const std::string& path)
{
    return "type=file,file=" + path + ",mode=readonly,encoding=UTF-8";
}

bool SkkListCanHold(const std::string& path)
{
    return path.find_first_of(",\n\r") == std::string::npos;
}

std::optional<std::string> WithOurDictionary(std::string_view list, const std::string& path)
{
    bool named = false;
    forEachLine(list,
                [&](std::string_view line, std::string_view) { named = named || namesFile(line, path); });
    if (named)
        return std::nullopt;
    std::string changed(list);
    // A list whose last line has no LF gets none after ours either, so that
    // taking ours away gives its bytes back.
    if (!changed.empty() && changed.back() != '\n')
        changed.append("\n").append(SkkListLine(path));
    else
        changed.append(SkkListLine(path)).push_back('\n');
    return changed;
}

std::optional<std::string> WithoutOurDictionary(std::string_view list, const std::string& path)
{
    std::string changed;
    bool removed = false;
    forEachLine(list, [&](std::string_view line, std::string_view whole) {
        if (namesFile(line, path))
            removed = true;
        else
            changed.append(whole);
    });
    if (!removed)
        return std::nullopt;
    // Ours was the last line, with no LF after it: the LF before it was ours.
    if (!list.empty() && list.back() != '\n' && namesFile(list.substr(list.rfind('\n') + 1), path)
        && !changed.empty() && changed.back() == '\n')
        changed.pop_back();
    return changed;
}
