#include "core/feed/anthy/AnthyDictionary.h"

#include "core/text/KanaText.h"

#include <algorithm>
#include <unicode/unistr.h>

namespace {

// Anthy looks up readings shorter than this many characters only.
constexpr int32_t kMaxReadingLength = 32;

bool allowedInReading(char16_t c)
{
    return (c >= 0x3041 && c <= 0x3096)  // hiragana
           || c == 0x309B || c == 0x309C // ゛ ゜
           || c == 0x30FC || c == 0x30FB // ー ・
           || c == 0x3001 || c == 0x3002 // 、 。
           || c == 0x300C || c == 0x300D // 「 」
           || c == 0x301C;               // 〜
}

} // namespace

bool AnthyReading(std::string_view text, std::string& reading)
{
    const std::string hiragana = ToHiragana(text);
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(
        icu::StringPiece(hiragana.data(), static_cast<int32_t>(hiragana.size())));
    icu::UnicodeString folded;
    for (int32_t i = 0; i < units.length(); ++i) {
        char16_t c = units.charAt(i);
        if (c == 0xFF5E)
            c = 0x301C;
        // Anthy types ヴ and looks it up as う゛.
        if (c == 0x3094) {
            folded.append(static_cast<char16_t>(0x3046)).append(static_cast<char16_t>(0x309B));
            continue;
        }
        // A surrogate is never allowed, so units serve as well as characters.
        if (!allowedInReading(c))
            return false;
        folded.append(c);
    }
    if (folded.isEmpty() || folded.length() >= kMaxReadingLength)
        return false;
    reading.clear();
    folded.toUTF8String(reading);
    return true;
}

AnthyDictionary MakeAnthyDictionary(const std::vector<FeedFace>& faces)
{
    AnthyDictionary dictionary;
    std::vector<std::string> lines;
    lines.reserve(faces.size());
    std::string reading;
    for (const FeedFace& face : faces) {
        if (face.face.find_first_of("\r\n") != std::string::npos || !AnthyReading(face.reading, reading)) {
            ++dictionary.leftOut;
            continue;
        }
        lines.push_back(reading + " #T35 " + face.face);
    }
    // Anthy's scan walks the file and the looked-up readings side by side,
    // both in byte order; a reading holds no byte below the space that ends it.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (const std::string& line : lines)
        dictionary.text.append(line).push_back('\n');
    dictionary.sent = lines.size();
    return dictionary;
}
