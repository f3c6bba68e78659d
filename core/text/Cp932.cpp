#include "core/text/Cp932.h"

#include "core/io/NikoribaError.h"

#include <array>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>
#include <utility>
#include <vector>

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's own substitute writes SUB for some bytes, which is also what the
// byte 0x1A decodes to; one mark for every undecodable sequence instead.
void writeReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                      UConverterCallbackReason reason, UErrorCode* error)
{
    if (reason > UCNV_IRREGULAR)
        return; // reset, close and clone need nothing
    *error = U_ZERO_ERROR;
    const UChar mark = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &mark, 1, 0, error);
}

// Opening a converter costs more than converting a reading, so each thread
// keeps one per direction.
UConverter* converter(bool decoding)
{
    thread_local std::array<Converter, 2> converters;
    Converter& slot = converters[decoding ? 0 : 1];
    if (!slot) {
        UErrorCode error = U_ZERO_ERROR;
        slot.reset(ucnv_open("windows-31j", &error));
        if (U_FAILURE(error))
            throw NikoribaError("windows-31j の変換器を開けません");
        if (decoding)
            ucnv_setToUCallBack(slot.get(), writeReplacement, nullptr, nullptr, nullptr, &error);
        else
            ucnv_setFromUCallBack(slot.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
        if (U_FAILURE(error))
            throw NikoribaError("windows-31j の変換器を開けません");
    }
    ucnv_reset(slot.get());
    return slot.get();
}

std::string toUtf8(const UChar* units, std::size_t count)
{
    std::string text(count * 3, '\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8WithSub(text.data(),
                       static_cast<int32_t>(text.size()),
                       &length,
                       units,
                       static_cast<int32_t>(count),
                       0xFFFD,
                       nullptr,
                       &error);
    text.resize(U_SUCCESS(error) ? static_cast<std::size_t>(length) : 0);
    return text;
}

// The characters MapToCp932Forms replaces, each UTF-8 form beside its
// replacement's.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kLookAlikes{{
    {"\u301C", "\uFF5E"}, // WAVE DASH to FULLWIDTH TILDE
    {"\u2212", "\uFF0D"}, // MINUS SIGN to FULLWIDTH HYPHEN-MINUS
    {"\u2016", "\u2225"}, // DOUBLE VERTICAL LINE to PARALLEL TO
    {"\u00A2", "\uFFE0"}, // CENT SIGN to its fullwidth form
    {"\u00A3", "\uFFE1"}, // POUND SIGN to its fullwidth form
    {"\u00AC", "\uFFE2"}, // NOT SIGN to its fullwidth form
}};

} // namespace

std::string Cp932ToUtf8(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    UConverter* decoder = converter(true);
    // Each byte gives at most one UTF-16 unit.
    std::vector<UChar> units(bytes.size());
    UErrorCode error = U_ZERO_ERROR;
    const int32_t count = ucnv_toUChars(decoder,
                                        units.data(),
                                        static_cast<int32_t>(units.size()),
                                        bytes.data(),
                                        static_cast<int32_t>(bytes.size()),
                                        &error);
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING)
        throw NikoribaError("Shift_JIS を変換できません");
    return toUtf8(units.data(), static_cast<std::size_t>(count));
}

bool Utf8ToUtf16(std::string_view text, std::u16string& units)
{
    // Each byte gives at most one UTF-16 unit.
    std::u16string out(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8(out.data(),
                  static_cast<int32_t>(out.size()),
                  &length,
                  text.data(),
                  static_cast<int32_t>(text.size()),
                  &error);
    if (U_FAILURE(error))
        return false;
    out.resize(static_cast<std::size_t>(length));
    units = std::move(out);
    return true;
}

bool Utf8ToCp932(std::string_view text, std::string& bytes)
{
    std::u16string units;
    if (!Utf8ToUtf16(text, units))
        return false;
    if (units.empty()) {
        bytes.clear();
        return true;
    }
    UConverter* encoder = converter(false);
    std::string out(units.size() * 2, '\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(encoder,
                                           out.data(),
                                           static_cast<int32_t>(out.size()),
                                           units.data(),
                                           static_cast<int32_t>(units.size()),
                                           &error);
    if (U_FAILURE(error))
        return false;
    out.resize(static_cast<std::size_t>(length));
    // The table also writes some characters as look-alikes, or as nothing
    // (the soft hyphen); only what reads back as the same text counts.
    if (Cp932ToUtf8(out) != text)
        return false;
    bytes = std::move(out);
    return true;
}

std::string MapToCp932Forms(std::string_view text)
{
    std::string mapped;
    mapped.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [from, to] : kLookAlikes) {
            if (text.substr(i, from.size()) == from) {
                mapped.append(to);
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            mapped.push_back(text[i++]);
    }
    return mapped;
}

std::span<const std::pair<std::string_view, std::string_view>> Cp932LookAlikes()
{
    return kLookAlikes;
}

bool Utf8ToCp932Mapped(std::string_view text, std::string& bytes)
{
    return Utf8ToCp932(MapToCp932Forms(text), bytes);
}
