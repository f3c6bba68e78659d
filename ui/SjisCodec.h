#pragma once

#include <QString>
#include <string>

// The one place that turns Shift_JIS (code page 932) bytes into text for the
// screen and typed text back into bytes.
class SjisCodec
{
public:
    // Bytes that do not decode show as U+FFFD.
    static QString decode(const std::string& bytes);

    // False when the text holds a character code page 932 cannot hold.
    [[nodiscard]] static bool encode(const QString& text, std::string& bytes);
};
