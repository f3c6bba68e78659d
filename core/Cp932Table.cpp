/*
 * Turns code page 932 bytes into UTF-16, UTF-8 or search-folded text, and a character back into
 * its bytes, from tables that only the constructor fills. The three readers walk their input with
 * codeAt, which also tells how far to step, and cut out back to its old size at the first bytes
 * without an entry. codesOf goes the other way, through the sorted m_byUnit, and rebuilds the
 * bytes from an index alone.
 */
#include "core/Cp932Table.h"

#include "core/Cp932.h"
#include "core/NikoribaError.h"
#include "core/SearchFold.h"

#include <algorithm>
#include <unicode/normalizer2.h>
#include <unicode/ustring.h>

namespace {

constexpr std::size_t kSingles = 256;

// The one UTF-16 unit a code decodes to, or false for U+FFFD (the mark of
// bytes that are not a code) and for anything longer.
bool singleUnit(const std::string& utf8, char16_t& unit)
{
    // Two units are enough to tell: a surrogate pair comes back with length 2, and longer text as
    // a buffer overflow error. Empty text has length 0 and is refused too.
    UChar units[2];
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8(units, 2, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &error);
    if (U_FAILURE(error) || length != 1 || units[0] == 0xFFFD)
        return false;
    unit = units[0];
    return true;
}

// Three bytes suffice, since the units come from singleUnit and are never half of a surrogate
// pair: U+3042 becomes E3 81 82.
void appendUtf8(char16_t unit, std::string& out)
{
    if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

} // namespace

const Cp932Table& Cp932Table::instance()
{
    static const Cp932Table table;
    return table;
}

// The last index is 33023, so each one fits the 16 bits m_byUnit gives it.
Cp932Table::Cp932Table()
    : m_codes(kSingles + 128 * 256)
{
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&error);
    if (U_FAILURE(error))
        throw NikoribaError("Unicode の正規化の表を読めません");

    const auto add = [&](std::size_t index, const std::string& bytes) {
        char16_t unit;
        if (!singleUnit(Cp932ToUtf8(bytes), unit))
            return false;
        Code& code = m_codes[index];
        code.unit = unit;
        code.joins = !unorm2_hasBoundaryBefore(nfkc, unit);
        std::string text;
        appendUtf8(unit, text);
        const std::string folded = FoldForSearch(text);
        code.foldAt = static_cast<std::uint32_t>(m_folds.size());
        code.foldLength = static_cast<std::uint8_t>(folded.size());
        m_folds += folded;
        m_byUnit.emplace_back(unit, static_cast<std::uint16_t>(index));
        return true;
    };
    for (std::size_t byte = 0; byte < 256; ++byte) {
        // A byte that is a character alone gets no row, as codeAt would never reach it; below 0x80
        // there is no row to fill.
        if (add(byte, std::string(1, static_cast<char>(byte))) || byte < 0x80)
            continue;
        for (std::size_t trail = 0; trail < 256; ++trail) {
            add(kSingles + (byte - 0x80) * 256 + trail,
                std::string{static_cast<char>(byte), static_cast<char>(trail)});
        }
    }
    // Ordered by character, then by index, so codesOf can use a binary search and lists one-byte
    // codes before pairs.
    std::sort(m_byUnit.begin(), m_byUnit.end());
}

// The position must lie inside bytes. A null result can leave length unset, so callers stop there.
// The pair 82 A0 is found at 256 + 2 * 256 + 160 = 928.
const Cp932Table::Code* Cp932Table::codeAt(std::string_view bytes, std::size_t at, std::size_t& length) const
{
    const auto byte = static_cast<unsigned char>(bytes[at]);
    const Code* code = &m_codes[byte];
    if (code->unit != kNone) {
        length = 1;
        return code;
    }
    // Checked before the second byte is read: a lead byte that ends the input is no code.
    if (byte < 0x80 || at + 1 == bytes.size())
        return nullptr;
    code = &m_codes[kSingles + (byte - 0x80) * 256 + static_cast<unsigned char>(bytes[at + 1])];
    length = 2;
    return code->unit != kNone ? code : nullptr;
}

bool Cp932Table::decode(std::string_view bytes, std::u16string& out) const
{
    const std::size_t before = out.size();
    std::size_t length = 0;
    for (std::size_t at = 0; at < bytes.size(); at += length) {
        const Code* code = codeAt(bytes, at, length);
        if (!code) {
            out.resize(before);
            return false;
        }
        out.push_back(code->unit);
    }
    return true;
}

bool Cp932Table::decodeUtf8(std::string_view bytes, std::string& out) const
{
    const std::size_t before = out.size();
    std::size_t length = 0;
    for (std::size_t at = 0; at < bytes.size(); at += length) {
        const Code* code = codeAt(bytes, at, length);
        if (!code) {
            out.resize(before);
            return false;
        }
        appendUtf8(code->unit, out);
    }
    return true;
}

bool Cp932Table::fold(std::string_view bytes, std::string& out) const
{
    const std::size_t before = out.size();
    std::size_t length = 0;
    for (std::size_t at = 0; at < bytes.size(); at += length) {
        // The first character may be a joining one, as the fold covers these bytes alone; text
        // already in out is not considered.
        const Code* code = codeAt(bytes, at, length);
        // A joining character may change the fold of the one before it.
        if (!code || (code->joins && at > 0)) {
            out.resize(before);
            return false;
        }
        out.append(m_folds, code->foldAt, code->foldLength);
    }
    return true;
}

std::vector<std::string> Cp932Table::codesOf(char16_t character) const
{
    std::vector<std::string> codes;
    const auto [from, to] = std::equal_range(m_byUnit.begin(),
                                             m_byUnit.end(),
                                             std::pair<char16_t, std::uint16_t>(character, 0),
                                             [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = from; it != to; ++it) {
        const std::size_t index = it->second;
        if (index < kSingles) {
            codes.emplace_back(1, static_cast<char>(index));
        } else {
            // Undoes the constructor's index: 928 leaves 672, which is row 2 and column 160, so 82
            // A0.
            const std::size_t pair = index - kSingles;
            codes.push_back({static_cast<char>(0x80 + pair / 256), static_cast<char>(pair % 256)});
        }
    }
    return codes;
}
