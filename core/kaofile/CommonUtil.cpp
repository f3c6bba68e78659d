#include "core/kaofile/CommonUtil.h"

#include <filesystem>

namespace {

// Only this many bytes after the first TAB are ever looked at.
constexpr std::size_t kRestLimit = 256;

// Splits off the reading and the bounded rest that holds the face.
void splitEntry(std::string_view line, std::string& yomi, std::string_view& rest)
{
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) {
        yomi.clear();
        rest = line.substr(0, kRestLimit);
    } else {
        yomi.assign(line.data(), tab);
        rest = line.substr(tab + 1, kRestLimit);
    }
}

// Drops every backslash that is not preceded by another backslash in the body.
void unescapeInto(std::string_view body, std::string& kao)
{
    kao.clear();
    kao.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\\' || (i > 0 && body[i - 1] == '\\'))
            kao.push_back(c);
    }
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
    if (kaoWritten)
        *kaoWritten = false;
    if (line.empty())
        return EmptyLine;

    if (format == FaceFormat::Ime) {
        if (line.front() == ';')
            return CommentLine;
        std::string_view rest;
        splitEntry(line, yomi, rest);
        const auto tab = rest.find('\t');
        if (tab == std::string_view::npos)
            kao.clear();
        else
            kao.assign(rest.data(), tab);
        if (kaoWritten)
            *kaoWritten = true;
        return OtherLine;
    }

    if (format == FaceFormat::Wxg) {
        if (line.front() == ';')
            return CommentLine;
        std::string_view rest;
        splitEntry(line, yomi, rest);
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos || colon == 0)
            return OtherLine;
        std::string_view body = rest.substr(0, colon);
        if (body.front() == '"')
            body = body.size() >= 2 ? body.substr(1, body.size() - 2) : std::string_view();
        unescapeInto(body, kao);
        if (kaoWritten)
            *kaoWritten = true;
        return OtherLine;
    }

    if (format == FaceFormat::Mozc) {
        // "#" starts Mozc's comments, "!" the header lines of Windows' exports.
        if (line.front() == '#' || line.front() == '!')
            return CommentLine;
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0)
            return OtherLine;
        const std::string_view rest = line.substr(tab + 1);
        const std::string_view face = rest.substr(0, rest.find('\t'));
        // Mozc's own export starts with a row of empty fields.
        if (face.empty())
            return OtherLine;
        yomi.assign(line.data(), tab);
        kao.assign(face);
        if (kaoWritten)
            *kaoWritten = true;
        return OtherLine;
    }

    return OtherLine;
}

std::string HiddenFileBeside(const std::string& path, std::string_view suffix)
{
    std::filesystem::path file(path);
    std::string name = "." + file.filename().native();
    name.append(suffix);
    file.replace_filename(name);
    return file.native();
}
