/*
 * Turns text into the key by which readings are compared, going from UTF-8 to UTF-16 for the
 * folding and back. The order matters: look-alikes are mapped first, so that 〜 becomes ～ and NFKC
 * then gives ~ for both. Cp932Table joins folds made one character at a time, so a rule added here
 * that looks at neighbouring characters could make its results differ.
 */
#include "core/text/SearchFold.h"

#include "core/io/NikoribaError.h"
#include "core/text/Cp932.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace {

const UNormalizer2* nfkc()
{
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFKCInstance(&error);
    if (U_FAILURE(error))
        throw NikoribaError("Unicode の正規化の表を読めません");
    return normalizer;
}

// ICU reports the length it needs when the room given is too small.
template<typename Call>
void intoUtf16(std::u16string& out, std::size_t guess, Call&& call)
{
    out.resize(guess);
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = call(out.data(), static_cast<int32_t>(out.size()), error);
    // ICU calls do nothing while error holds a failure, so it is cleared before the second try,
    // which gets exactly the length reported.
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<std::size_t>(length));
        error = U_ZERO_ERROR;
        length = call(out.data(), static_cast<int32_t>(out.size()), error);
    }
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING)
        throw NikoribaError("検索の文字列を正規化できません");
    out.resize(static_cast<std::size_t>(length));
}

// NFKC, kana, case, on UTF-16 text in place.
void foldUtf16(std::u16string& text)
{
    if (text.empty())
        return;
    std::u16string normal;
    const UNormalizer2* normalizer = nfkc();
    intoUtf16(normal, text.size() + 8, [&](UChar* to, int32_t room, UErrorCode& error) {
        return unorm2_normalize(normalizer, text.data(), static_cast<int32_t>(text.size()), to, room, &error);
    });
    // Runs after NFKC because half-width kana are full-width only then: ｶ becomes カ (U+30AB), then
    // か (U+304B).
    for (char16_t& unit : normal) {
        if ((unit >= u'\u30A1' && unit <= u'\u30F6') || unit == u'\u30FD' || unit == u'\u30FE')
            unit = static_cast<char16_t>(unit - 0x60);
    }
    // ICU wants source and target apart, hence the second string. Folding can lengthen the text,
    // as ß becomes ss.
    intoUtf16(text, normal.size() + 8, [&](UChar* to, int32_t room, UErrorCode& error) {
        return u_strFoldCase(
            to, room, normal.data(), static_cast<int32_t>(normal.size()), U_FOLD_CASE_DEFAULT, &error);
    });
}

} // namespace

std::string FoldForSearch(std::string_view typed)
{
    if (typed.empty())
        return {};
    const std::string text = MapToCp932Forms(typed);
    std::u16string units;
    intoUtf16(units, text.size(), [&](UChar* to, int32_t room, UErrorCode& error) {
        int32_t length = 0;
        u_strFromUTF8WithSub(
            to, room, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &error);
        return length;
    });
    foldUtf16(units);
    std::string folded;
    // Three bytes a unit is the most UTF-8 needs, since a surrogate pair takes four for its two
    // units, so there is no second try here.
    folded.resize(units.size() * 3);
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8WithSub(folded.data(),
                       static_cast<int32_t>(folded.size()),
                       &length,
                       units.data(),
                       static_cast<int32_t>(units.size()),
                       0xFFFD,
                       nullptr,
                       &error);
    if (U_FAILURE(error))
        throw NikoribaError("検索の文字列を正規化できません");
    folded.resize(static_cast<std::size_t>(length));
    return folded;
}
