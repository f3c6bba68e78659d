#pragma once

#include <array>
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

    // The same into a buffer with foldRoom(bytes.size()) bytes free at to:
    // returns the end of what was written, or null.
    static constexpr std::size_t foldRoom(std::size_t bytes) { return (bytes + 1) * kFoldRoom; }
    char* fold(std::string_view bytes, char* to) const;

    // FoldForSearch(text) for UTF-8 text of characters code page 932 holds,
    // into foldRoom(text.size()) bytes at to; null for any other text.
    char* foldUtf8(std::string_view text, char* to) const;

    // The bytes of every code whose text is the character: more than one
    // for the characters code page 932 holds twice (∵, ¬, some kanji).
    std::vector<std::string> codesOf(char16_t character) const;

    Cp932Table(const Cp932Table&) = delete;
    Cp932Table& operator=(const Cp932Table&) = delete;

private:
    Cp932Table();

    static constexpr char16_t kNone = 0xFFFF; // no code decodes to it
    static constexpr std::size_t kFoldRoom = 16;

    struct Code {
        char16_t unit = kNone;
        bool quick = false; // folds alone: no boundary is lost before it, and the fold fits
        std::uint8_t foldLength = 0;
        std::array<char, kFoldRoom> fold{};
    };

    // The code at the start of bytes, or null; sets its length.
    const Code* codeAt(const char* bytes, const char* end, std::size_t& length) const
    {
        const auto byte = static_cast<unsigned char>(*bytes);
        const Code* code = &m_codes[byte];
        length = 1;
        if (code->unit != kNone)
            return code;
        const std::uint16_t row = m_rows[byte];
        if (row == 0 || bytes + 1 == end)
            return nullptr;
        code = &m_codes[row * 256u + static_cast<unsigned char>(bytes[1])];
        length = 2;
        return code->unit != kNone ? code : nullptr;
    }

    std::string bytesOf(std::uint16_t index) const;

    // The single bytes, then a row of 256 for each lead byte.
    std::vector<Code> m_codes;
    std::array<std::uint16_t, 256> m_rows{}; // the row of a lead byte, 0 for none
    // Each decoded character beside its code's bytes, sorted.
    std::vector<std::pair<char16_t, std::uint16_t>> m_byUnit;
    // A code of each character, kNoCode for none.
    static constexpr std::uint16_t kNoCode = 0;
    std::vector<std::uint16_t> m_codeOfUnit;
};
