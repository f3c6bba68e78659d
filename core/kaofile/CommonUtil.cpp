#include "core/kaofile/CommonUtil.h"

namespace {

// A WXG face ends at the last ':' of this many bytes after the first TAB;
// only when they hold none is the rest of the line searched, so faces that
// end within them read as they always have.
constexpr std::size_t kRestLimit = 256;

std::size_t findTab(std::string_view text)
{
    return text.find('\t');
}

// Splits off the reading and the rest that holds the face.
std::string_view splitEntry(std::string_view line, std::string_view& rest)
{
    const auto tab = findTab(line);
    if (tab == std::string_view::npos) {
        rest = line;
        return {};
    }
    rest = line.substr(tab + 1);
    return line.substr(0, tab);
}

// Drops every backslash that is not preceded by another backslash in the body.
std::string_view unescapeInto(std::string_view body, std::string& kao)
{
    if (body.find('\\') == std::string_view::npos)
        return body;
    kao.clear();
    kao.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\\' || (i > 0 && body[i - 1] == '\\'))
            kao.push_back(c);
    }
    return kao;
}

} // namespace

void GetFepKindList(std::vector<std::string>& list)
{
    list.clear();
    list.emplace_back("IME");
    list.emplace_back("WXG");
    list.emplace_back("Mozc");
}

ParseResult ParseKaoLine(std::string fepKind, std::string line, std::string& yomi, std::string& kao)
{
    return ParseKaoLineView(FaceFormatOf(fepKind), line, yomi, kao);
}

ParseResult ParseKaoLineView(FaceFormat format, std::string_view line, std::string& yomi, std::string& kao,
                             bool* kaoWritten)
{
    std::string unescaped;
    const KaoEntryView entry = ParseKaoEntry(format, line, unescaped);
    if (entry.hasYomi)
        yomi.assign(entry.yomi);
    if (entry.hasKao)
        kao.assign(entry.kao);
    if (kaoWritten)
        *kaoWritten = entry.hasKao;
    return entry.result;
}

KaoEntryView ParseKaoEntry(FaceFormat format, std::string_view line, std::string& unescaped)
{
    KaoEntryView entry;
    if (line.empty()) {
        entry.result = EmptyLine;
        return entry;
    }
    entry.result = OtherLine;

    if (format == FaceFormat::Ime || format == FaceFormat::Wxg) {
        if (line.front() == ';') {
            entry.result = CommentLine;
            return entry;
        }
        std::string_view rest;
        entry.yomi = splitEntry(line, rest);
        entry.hasYomi = true;
        if (format == FaceFormat::Ime) {
            // The first TAB of the rest: within the window when there is
            // one, so a face that fits reads as before.
            const auto tab = findTab(rest);
            // Without a TAB after it, the face is empty.
            entry.kao = tab == std::string_view::npos ? std::string_view() : rest.substr(0, tab);
            entry.hasKao = true;
            return entry;
        }
        // The last ':' in the window ends the face, as ever; past it only
        // when the window holds none.
        const std::string_view window = rest.substr(0, kRestLimit);
        auto colon = window.rfind(':');
        if (colon == std::string_view::npos && rest.size() > window.size())
            colon = rest.rfind(':');
        if (colon == std::string_view::npos || colon == 0)
            return entry;
        std::string_view body = rest.substr(0, colon);
        if (body.front() == '"')
            body = body.size() >= 2 ? body.substr(1, body.size() - 2) : std::string_view();
        entry.kao = unescapeInto(body, unescaped);
        entry.hasKao = true;
        return entry;
    }

    if (format == FaceFormat::Mozc) {
        // "#" starts Mozc's comments, "!" the header lines of Windows' exports.
        if (line.front() == '#' || line.front() == '!') {
            entry.result = CommentLine;
            return entry;
        }
        const auto tab = findTab(line);
        if (tab == std::string_view::npos || tab == 0)
            return entry;
        const std::string_view rest = line.substr(tab + 1);
        const std::string_view face = rest.substr(0, findTab(rest));
        // Mozc's own export starts with a row of empty fields.
        if (face.empty())
            return entry;
        entry.yomi = line.substr(0, tab);
        entry.kao = face;
        entry.hasYomi = entry.hasKao = true;
    }
    return entry;
}
