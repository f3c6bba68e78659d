#pragma once

#include <cstddef>
#include <string_view>

// Where needle first occurs in the bytes, or null. glibc's memmem hashes
// byte pairs to decide how far to skip, and in Japanese text (Shift_JIS or
// UTF-8) nearly every pair hashes alike, so it barely skips. This compares
// the needle's first and last bytes at 16 or 32 positions a step and checks
// the few candidates whole.
const char* FindBytes(const char* data, std::size_t size, std::string_view needle);
