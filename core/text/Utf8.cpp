#include "core/text/Utf8.h"

#include <cstdint>
#include <unicode/ustring.h>

bool IsUtf8(std::string_view bytes)
{
    // Preflighting still checks every byte; ICU refuses any ill-formed
    // sequence when it is given no substitute.
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &error);
    return error == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(error);
}
