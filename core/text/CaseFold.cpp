/*
 * Decodes UTF-8 one code point at a time, folds it and encodes it again.
 */
#include "core/text/CaseFold.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

std::string SimpleCaseFold(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative value for malformed bytes but still moves i on. It must be
        // replaced here, as U8_APPEND_UNSAFE does not check its input.
        if (c < 0)
            c = 0xFFFD;
        c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        char out[U8_MAX_LENGTH];
        int32_t written = 0;
        U8_APPEND_UNSAFE(out, written, c);
        folded.append(out, static_cast<std::size_t>(written));
    }
    return folded;
}
