#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every code of code page 932 decoded and folded once, so that the many
// readings of a face file cost a table look-up per character instead of
// calls into ICU. What it gives is exactly what Cp932ToUtf8 and
// FoldForSearch give; where it cannot tell (bytes that are not a code, a
// character that joins the one before it, such as ﾞ), it says so and the
// caller asks those.
class Cp932Table
{
public:
    // Built on first use, once per process.
    static const Cp932Table& instance();

    // Append the text of the bytes, or return false and leave out as it was
    // when some bytes are not a code.
    bool decode(std::string_view bytes, std::u16string& out) const;
    bool decodeUtf8(std::string_view bytes, std::string& out) const;

    // Appends FoldForSearch(Cp932ToUtf8(bytes)), or returns false and leaves
    // out as it was.
    bool fold(std::string_view bytes, std::string& out) const;

    // The bytes of every code whose text is the character: more than one
    // for the characters code page 932 holds twice (∵, ¬, some kanji).
    std::vector<std::string> codesOf(char16_t character) const;

    Cp932Table(const Cp932Table&) = delete;
    Cp932Table& operator=(const Cp932Table&) = delete;

private:
    Cp932Table();

    struct Code {
        char16_t unit = kNone;
        bool joins = false; // no normalisation boundary before it
        std::uint8_t foldLength = 0;
        std::uint32_t foldAt = 0;
    };
    static constexpr char16_t kNone = 0xFFFF; // no code decodes to it

    // The code at the start of bytes, or null; sets its length.
    const Code* codeAt(std::string_view bytes, std::size_t at, std::size_t& length) const;

    // The single bytes, then a row of 256 per lead byte 0x80..0xFF.
    std::vector<Code> m_codes;
    std::string m_folds;
    // Each decoded character beside its index in m_codes, sorted.
    std::vector<std::pair<char16_t, std::uint16_t>> m_byUnit;
};
