/*
 * Splits a line into key and value and turns the value into a phrase by one of two rules.
 * fcitxReads trims the line, ends the key at the first white space and hands the rest to
 * unescaping or literal. An empty optional from either means that the whole line is dropped.
 */
#include "tests/support/FcitxPhraseReader.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kFcitxSpace = " \t\n\r\f\v";

std::optional<std::string> unescaping(std::string_view value)
{
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (quoted)
        value = value.substr(1, value.size() - 2);
    std::string phrase;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            phrase += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        // A bare a\"b drops the line, while "a\"b" in quotes gives a"b.
        if (value[i] == '\\')
            phrase += '\\';
        else if (value[i] == 'n')
            phrase += '\n';
        else if (value[i] == '"' && quoted)
            phrase += '"';
        else
            return std::nullopt;
    }
    return phrase;
}

std::optional<std::string> literal(std::string_view value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::string(value);
    std::string phrase;
    bool escape = false;
    // In "a"b" the quote at index 2 is not the last of 5 characters, so the line is dropped.
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (escape) {
            // Paired by position: r is at 2 in both. A character not listed, such as a quote or a
            // backslash, stands for itself.
            static constexpr std::string_view kFrom = "nfrtv";
            static constexpr std::string_view kTo = "\n\f\r\t\v";
            const std::size_t at = kFrom.find(c);
            phrase += at == std::string_view::npos ? c : kTo[at];
            escape = false;
        } else if (c == '\\') {
            escape = true;
        } else if (c == '"') {
            if (i + 1 != value.size())
                return std::nullopt; // the quoted part is not the whole value
            return phrase;
        } else {
            phrase += c;
        }
    }
    // With "a\" the last quote is escaped, so the value comes back with its quotes and backslash.
    return std::string(value); // no closing quote: taken as it stands
}

} // namespace

std::optional<FcitxPhrase> fcitxReads(std::string line, FcitxPhraseReader reader)
{
    line.resize(std::min(line.size(), line.find('\0'))); // 5.0 reads it as a C string
    const std::size_t start = line.find_first_not_of(kFcitxSpace);
    if (start == std::string::npos)
        return std::nullopt;
    const std::string_view text
        = std::string_view(line).substr(start, line.find_last_not_of(kFcitxSpace) + 1 - start);
    const std::size_t keyEnd = text.find_first_of(kFcitxSpace);
    if (keyEnd == std::string_view::npos)
        return std::nullopt;
    // The text was trimmed, so something other than white space must follow keyEnd and the search
    // cannot fail.
    const std::string_view value = text.substr(text.find_first_not_of(kFcitxSpace, keyEnd));
    std::optional<std::string> phrase
        = reader == FcitxPhraseReader::Unescaping ? unescaping(value) : literal(value);
    if (!phrase)
        return std::nullopt;
    return FcitxPhrase{std::string(text.substr(0, keyEnd)), std::move(*phrase)};
}
