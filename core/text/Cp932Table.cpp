/*
 * Runs candidate codes of one and two bytes through the slow converter and the search fold once,
 * then decodes and folds by looking codes up. One index names a code everywhere: below 256 it is
 * the byte itself, from there on row * 256 + trail byte. The constructor also fills two reverse
 * tables from characters to codes, and after it nothing changes. A decode or fold that meets
 * something the table cannot answer gives up on the whole string, not just that character.
 */
#include "core/text/Cp932Table.h"

#include "core/io/NikoribaError.h"
#include "core/text/Cp932.h"
#include "core/text/SearchFold.h"

#include <algorithm>
#include <cstring>
#include <unicode/normalizer2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace {

// The one UTF-16 unit a code decodes to, or false for U+FFFD (the mark of
// bytes that are not a code) and for anything longer.
bool singleUnit(const std::string& utf8, char16_t& unit)
{
    // Room for two units is enough to tell one from more: a surrogate pair, or two bytes that
    // decode as two characters, gives a length of 2 or an overflow and is refused.
    UChar units[2];
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8(units, 2, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &error);
    if (U_FAILURE(error) || length != 1 || units[0] == 0xFFFD)
        return false;
    unit = units[0];
    return true;
}

inline char* putUtf8(char16_t unit, char* to)
{
    // U+3042 takes the last branch and becomes E3 81 82. Surrogates have no branch of their own,
    // as singleUnit lets none through.
    if (unit < 0x80) {
        *to++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *to++ = static_cast<char>(0xC0 | (unit >> 6));
        *to++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        *to++ = static_cast<char>(0xE0 | (unit >> 12));
        *to++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return to;
}

} // namespace

const Cp932Table& Cp932Table::instance()
{
    // If the constructor throws, the static stays unbuilt and the next call tries again.
    static const Cp932Table table;
    return table;
}

Cp932Table::Cp932Table()
    : m_codes(256)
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
        char text[3];
        const std::string folded = FoldForSearch(std::string_view(text, putUtf8(unit, text) - text));
        // A character without a boundary before it may join the one before.
        code.quick = unorm2_hasBoundaryBefore(nfkc, unit) && folded.size() <= kFoldRoom;
        if (code.quick) {
            std::memcpy(code.fold.data(), folded.data(), folded.size());
            code.foldLength = static_cast<std::uint8_t>(folded.size());
        }
        m_byUnit.emplace_back(unit, static_cast<std::uint16_t>(index));
        return true;
    };
    for (std::size_t byte = 0; byte < 256; ++byte) {
        // A byte that decodes alone is not tried as a lead byte, which matches codeAt taking the
        // single byte first.
        if (add(byte, std::string(1, static_cast<char>(byte))) || byte < 0x80)
            continue;
        // The single bytes fill row 0, so the first lead byte gets row 1 and 0 stays free to mean
        // no row. At most 128 bytes can be leads, so the highest index is 129 * 256 - 1 = 33023
        // and fits 16 bits.
        const std::size_t row = m_codes.size() / 256;
        m_codes.resize(m_codes.size() + 256);
        bool any = false;
        for (std::size_t trail = 0; trail < 256; ++trail)
            any |= add(row * 256 + trail, std::string{static_cast<char>(byte), static_cast<char>(trail)});
        // A row without codes is taken off again, so the next lead byte reuses its number.
        if (any)
            m_rows[byte] = static_cast<std::uint16_t>(row);
        else
            m_codes.resize(m_codes.size() - 256);
    }
    std::sort(m_byUnit.begin(), m_byUnit.end());
    // Index 0 is the byte 0x00, which decodes to U+0000: kept apart.
    m_codeOfUnit.assign(0x10000, kNoCode);
    // Walking backwards writes the lowest index last, so it wins when a character has several
    // codes.
    for (auto it = m_byUnit.rbegin(); it != m_byUnit.rend(); ++it) {
        if (it->second != 0)
            m_codeOfUnit[it->first] = it->second;
    }
}

bool Cp932Table::decode(std::string_view bytes, std::u16string& out) const
{
    const std::size_t before = out.size();
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::size_t length = 0;
    for (; at < end; at += length) {
        const Code* code = codeAt(at, end, length);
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
    // Three bytes of UTF-8 at most for each byte.
    out.resize(before + bytes.size() * 3);
    char* to = out.data() + before;
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::size_t length = 0;
    for (; at < end; at += length) {
        const Code* code = codeAt(at, end, length);
        if (!code) {
            out.resize(before);
            return false;
        }
        to = putUtf8(code->unit, to);
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return true;
}

char* Cp932Table::fold(std::string_view bytes, char* to) const
{
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::size_t length = 0;
    for (; at < end; at += length) {
        const Code* code = codeAt(at, end, length);
        if (!code || !code->quick)
            return nullptr;
        // Whole, as one copy: foldRoom leaves room behind the last.
        std::memcpy(to, code->fold.data(), kFoldRoom);
        // Only the fold's real length counts; the next copy overwrites the rest. Two one-byte
        // codes with folds of 16 bytes end at 32, within the 48 of foldRoom(2).
        to += code->foldLength;
    }
    return to;
}

char* Cp932Table::foldUtf8(std::string_view text, char* to) const
{
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    while (at < end) {
        // Only well-formed sequences of one to three bytes can be a code's.
        char32_t unit = *at;
        std::size_t length = 1;
        if (unit >= 0x80) {
            // C0 and C1 could only start overlong forms, and F0 upward would start characters past
            // U+FFFF, which do not fit one unit.
            if (unit >= 0xC2 && unit < 0xE0)
                length = 2;
            else if (unit >= 0xE0 && unit < 0xF0)
                length = 3;
            else
                return nullptr;
            if (static_cast<std::size_t>(end - at) < length)
                return nullptr;
            // Keeps the lead byte's payload: E3 81 82 gives 3, then 0xC1, then 0x3042.
            unit &= length == 2 ? 0x1F : 0x0F;
            for (std::size_t i = 1; i < length; ++i) {
                if ((at[i] & 0xC0) != 0x80)
                    return nullptr;
                unit = unit << 6 | (at[i] & 0x3F);
            }
            if ((length == 3 && unit < 0x800) || (unit >= 0xD800 && unit < 0xE000))
                return nullptr;
        }
        // Index 0 is both the code of U+0000 and the mark for no code, so the unit itself has to
        // tell the two apart.
        const std::uint16_t index = unit == 0 ? 0 : m_codeOfUnit[unit];
        if (index == kNoCode && unit != 0)
            return nullptr;
        const Code& code = m_codes[index];
        if (!code.quick)
            return nullptr;
        std::memcpy(to, code.fold.data(), kFoldRoom);
        to += code.foldLength;
        at += length;
    }
    return to;
}

bool Cp932Table::fold(std::string_view bytes, std::string& out) const
{
    const std::size_t before = out.size();
    out.resize(before + foldRoom(bytes.size()));
    char* const end = fold(bytes, out.data() + before);
    out.resize(end ? static_cast<std::size_t>(end - out.data()) : before);
    return end != nullptr;
}

std::vector<std::string> Cp932Table::codesOf(char16_t character) const
{
    std::vector<std::string> codes;
    // Compares the characters alone, so the 0 beside the wanted one plays no part; the codes come
    // out in index order.
    const auto [from, to] = std::equal_range(m_byUnit.begin(),
                                             m_byUnit.end(),
                                             std::pair<char16_t, std::uint16_t>(character, 0),
                                             [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = from; it != to; ++it)
        codes.push_back(bytesOf(it->second));
    return codes;
}

std::string Cp932Table::bytesOf(std::uint16_t index) const
{
    if (index < 256)
        return std::string(1, static_cast<char>(index));
    // Each row belongs to one lead byte and the row here is at least 1, so the search cannot stop
    // at a byte without a row. Index 425 gives the lead byte of row 1 and the trail byte 0xA9.
    const auto lead = std::find(m_rows.begin(), m_rows.end(), index / 256);
    return {static_cast<char>(lead - m_rows.begin()), static_cast<char>(index % 256)};
}
