#pragma once

#include <string_view>

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF,
// which another program would decode differently or not at all.
bool IsUtf8(std::string_view bytes);
