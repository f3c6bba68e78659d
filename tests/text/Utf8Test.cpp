/*
 * Runs IsUtf8 over a table of byte sequences, many of them right at the limits of strict UTF-8,
 * with each row a test of its own.
 */
#include "core/text/Utf8.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// Rows fill name, bytes and utf8 in that order. GoogleTest finds PrintTo through the argument's
// type and prints the name instead of raw bytes. The name also ends the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct Utf8Case {
    const char* name;
    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
    bool utf8;
};

class IsUtf8Test : public testing::TestWithParam<Utf8Case>
{};

TEST_P(IsUtf8Test, TakesOnlyStrictUtf8)
{
    EXPECT_EQ(IsUtf8(GetParam().bytes), GetParam().utf8);
}

// E0 9F BF would decode to U+07FF, which fits in two bytes, so it is refused; F4 90 80 80 would be
// U+110000, one past the last code point. The string with a NUL needs its length, 3, or it would
// end at "a".
INSTANTIATE_TEST_SUITE_P(
    Sequences, IsUtf8Test,
    testing::Values(
        Utf8Case{"Empty", "", true}, Utf8Case{"AsciiWithNul", std::string("a\0b", 3), true},
        Utf8Case{"TwoBytes", "\xC2\x80", true},
        Utf8Case{"ThreeBytes", "(\xE3\x83\xBB\xCF\x89\xE3\x83\xBB)", true},
        Utf8Case{"LastBeforeSurrogates", "\xED\x9F\xBF", true},
        Utf8Case{"FirstAfterSurrogates", "\xEE\x80\x80", true},
        Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", true}, Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
        Utf8Case{"OverlongTwo", "\xC1\xBF", false}, Utf8Case{"OverlongThree", "\xE0\x9F\xBF", false},
        Utf8Case{"OverlongFour", "\xF0\x8F\xBF\xBF", false}, Utf8Case{"Surrogate", "\xED\xA0\x80", false},
        Utf8Case{"PastLastCodePoint", "\xF4\x90\x80\x80", false},
        Utf8Case{"FiveByteLead", "\xF8\x88\x80\x80\x80", false}, Utf8Case{"LoneContinuation", "a\x80", false},
        Utf8Case{"CutShort", "\xE3\x83", false}, Utf8Case{"ShiftJis", "\x82\xA0", false}),
    [](const testing::TestParamInfo<Utf8Case>& test) { return std::string(test.param.name); });

} // namespace
