/*
 * Turns GVariant text into strings and back. The parsing helpers share one string_view by
 * reference: each takes what it recognises off the front, so the next helper starts where the last
 * stopped. ParseString and ParseStrings accept a text only when nothing but whitespace is left at
 * the end, and any malformed piece makes the whole result nullopt. In the other direction,
 * FormatStrings joins elements written by Quote, which escapes in a form takeString reads back.
 */
#include "core/shortcut/GVariantText.h"

#include <cstdint>

namespace {

void skipSpace(std::string_view& text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
}

// Expects a code point that hexDigits has passed, so at most 0x10ffff. The lead byte carries the
// top bits and each following byte six more: 0x3042 falls in the three-byte branch and becomes e3
// 81 82.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

std::optional<std::uint32_t> hexDigits(std::string_view& text, std::size_t count)
{
    if (text.size() < count)
        return std::nullopt;
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[i];
        code <<= 4;
        if (c >= '0' && c <= '9')
            code |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            code |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            code |= static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    text.remove_prefix(count);
    // Surrogates and values above 0x10ffff have no valid UTF-8 form; refusing them here lets
    // appendUtf8 go without checks.
    if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return std::nullopt;
    return code;
}

// A quoted string at the front of text, taken off it.
std::optional<std::string> takeString(std::string_view& text)
{
    if (text.empty() || (text.front() != '\'' && text.front() != '"'))
        return std::nullopt;
    const char quote = text.front();
    text.remove_prefix(1);
    std::string out;
    while (!text.empty()) {
        const char c = text.front();
        text.remove_prefix(1);
        // Only the kind of quote that opened the string closes it, so the apostrophe in "it's" is
        // ordinary text.
        if (c == quote)
            return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the string is incomplete.
        if (text.empty())
            return std::nullopt;
        const char escaped = text.front();
        text.remove_prefix(1);
        switch (escaped) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case 'u':
        case 'U': {
            const auto code = hexDigits(text, escaped == 'u' ? 4 : 8);
            if (!code)
                return std::nullopt;
            appendUtf8(out, *code);
            break;
        }
        // Covers the backslash and both quotes, which stand for themselves; an unlisted letter is
        // likewise kept without its backslash.
        default:
            out += escaped;
            break;
        }
    }
    // The text ran out before the closing quote.
    return std::nullopt;
}

} // namespace

std::optional<std::string> GVariantText::ParseString(std::string_view text)
{
    skipSpace(text);
    auto result = takeString(text);
    skipSpace(text);
    // The view must be empty by now: 'a' 'b' yields nothing rather than its first string.
    if (!result || !text.empty())
        return std::nullopt;
    return result;
}

std::optional<std::vector<std::string>> GVariantText::ParseStrings(std::string_view text)
{
    skipSpace(text);
    // The type prefix is optional, since an array with elements is printed without it.
    if (text.starts_with("@as"))
        text.remove_prefix(3);
    skipSpace(text);
    if (!text.starts_with('[')) {
        auto one = ParseString(text);
        if (!one)
            return std::nullopt;
        return std::vector<std::string>{std::move(*one)};
    }
    text.remove_prefix(1);
    std::vector<std::string> strings;
    // An empty array is settled here because the loop below demands a string before it looks for a
    // bracket.
    skipSpace(text);
    if (text.starts_with(']')) {
        text.remove_prefix(1);
    } else {
        for (;;) {
            skipSpace(text);
            auto one = takeString(text);
            if (!one)
                return std::nullopt;
            strings.push_back(std::move(*one));
            skipSpace(text);
            if (text.starts_with(',')) {
                // After a comma the loop insists on another string, so a trailing comma as in
                // ['a',] is refused.
                text.remove_prefix(1);
                continue;
            }
            if (!text.starts_with(']'))
                return std::nullopt;
            text.remove_prefix(1);
            break;
        }
    }
    skipSpace(text);
    if (!text.empty())
        return std::nullopt;
    return strings;
}

std::string GVariantText::Quote(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "'";
    for (const char c : text) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could compare as
        // below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string GVariantText::FormatStrings(const std::vector<std::string>& strings)
{
    // With no element to infer a type from, the empty array has to name its own.
    if (strings.empty())
        return "@as []";
    std::string out = "[";
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += Quote(strings[i]);
    }
    return out + "]";
}
