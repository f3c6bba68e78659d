#include "core/text/KanaText.h"

#include "core/io/NikoribaError.h"

#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace {

bool isHalfwidthKatakana(char16_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F;
}

// Opening a transliterator costs far more than converting a reading, so
// each thread keeps its own.
icu::Transliterator& halfwidthToFullwidth()
{
    thread_local std::unique_ptr<icu::Transliterator> transliterator;
    if (!transliterator) {
        UErrorCode error = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance(
            icu::UnicodeString(u"Halfwidth-Fullwidth"), UTRANS_FORWARD, error));
        if (U_FAILURE(error) || !transliterator)
            throw NikoribaError("半角カナの変換器を開けません");
    }
    return *transliterator;
}

// ICU joins ｶﾞ into ガ but leaves a mark that joins nothing as a combining
// one, which readings may not hold; ゛ and ゜ are what Shift_JIS text has.
void appendFullwidth(icu::UnicodeString run, icu::UnicodeString& out)
{
    halfwidthToFullwidth().transliterate(run);
    for (int32_t i = 0; i < run.length(); ++i) {
        char16_t c = run.charAt(i);
        if (c == 0x3099 || c == 0x309A)
            c = static_cast<char16_t>(c + 2);
        out.append(c);
    }
}

} // namespace

std::string ToHiragana(std::string_view text)
{
    const icu::UnicodeString units
        = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString out;
    for (int32_t i = 0; i < units.length();) {
        if (isHalfwidthKatakana(units.charAt(i))) {
            int32_t end = i + 1;
            while (end < units.length() && isHalfwidthKatakana(units.charAt(end)))
                ++end;
            appendFullwidth(icu::UnicodeString(units, i, end - i), out);
            i = end;
        } else {
            out.append(units.charAt(i));
            ++i;
        }
    }
    // ァ..ヶ sit 0x60 above ぁ..ゖ; the rest (ヷ..ヺ, ヽヾ) stay as they are.
    for (int32_t i = 0; i < out.length(); ++i) {
        const char16_t c = out.charAt(i);
        if (c >= 0x30A1 && c <= 0x30F6)
            out.setCharAt(i, static_cast<char16_t>(c - 0x60));
    }
    std::string result;
    out.toUTF8String(result);
    return result;
}
