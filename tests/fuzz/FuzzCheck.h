#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

// A broken invariant stops the run at once, so libFuzzer saves the input.
#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond);                \
            __builtin_trap();                                                                                \
        }                                                                                                    \
    } while (0)

namespace fuzz {

inline std::string_view bytes(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// FNV-1a: choices derived from the whole input, so every mutation can move them.
inline std::uint64_t hashOf(std::string_view s)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The n-th independent value drawn from a hash (splitmix64 steps).
inline std::uint64_t draw(std::uint64_t h, unsigned n)
{
    std::uint64_t z = h + (n + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace fuzz
