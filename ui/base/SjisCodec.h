#pragma once

#include <QString>
#include <string>

// Shift_JIS (code page 932) bytes as screen text and back, through the
// core's converter.
class SjisCodec
{
public:
    // Bytes that do not decode show as U+FFFD.
    static QString decode(const std::string& bytes);

    // False when the text holds a character code page 932 cannot hold.
    [[nodiscard]] static bool encode(const QString& text, std::string& bytes);

    // The same after the look-alikes input methods type (〜 for ～ and the
    // like) are turned into the forms code page 932 holds: for names.
    [[nodiscard]] static bool encodeName(const QString& text, std::string& bytes);
};
