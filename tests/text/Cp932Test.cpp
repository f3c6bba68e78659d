#include "core/text/Cp932.h"

#include <gtest/gtest.h>
#include <string>

TEST(Cp932, DecodesAndEncodesBackByteForByte)
{
    // あ, 表 (second byte is a backslash), ～ 81 60, half-width katakana, ASCII.
    const std::string bytes = "\x82\xA0\x95\x5C\x81\x60\xB6\xB5(^_^)";
    const std::string text = Cp932ToUtf8(bytes);
    EXPECT_EQ(text, "\u3042\u8868\uFF5E\uFF76\uFF75(^_^)");
    std::string back;
    ASSERT_TRUE(Utf8ToCp932(text, back));
    EXPECT_EQ(back, bytes);
}

TEST(Cp932, UndecodableBytesShowOneMarkEach)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"a\x82", "a\uFFFD"}, // lead byte cut off at the end
        {"\x82\x20"
         "b",
         "\uFFFD b"}, // lead byte before a byte that cannot trail
        {"\xFD"
         "c",
         "\uFFFD"
         "c"}, // a byte that is no character
        {std::string("x\0y", 3), std::string("x\0y", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cp932ToUtf8(c.bytes), c.text) << c.text;
}

TEST(Cp932, RefusesWhatCodePage932CannotHoldAndLeavesTheOutputAlone)
{
    const std::string refused[] = {
        "\u301C",                         // 〜 WAVE DASH, as Mozc types "~"
        "\u0295\u2022\u1D25\u2022\u0294", // ʕ•ᴥ•ʔ
        "\U0001F600",                     // outside the BMP
        "a\xFF"
        "b",        // not UTF-8
        "\xE3\x81", // UTF-8 cut off
    };
    for (const std::string& text : refused) {
        std::string bytes = "kept";
        EXPECT_FALSE(Utf8ToCp932(text, bytes)) << text;
        EXPECT_EQ(bytes, "kept");
    }
    std::string bytes = "kept";
    ASSERT_TRUE(Utf8ToCp932("", bytes));
    EXPECT_EQ(bytes, "");
}

TEST(Cp932, LookAlikesMapToTheFormsCodePage932Holds)
{
    struct Case {
        std::string typed;
        std::string bytes;
    };
    const Case cases[] = {
        {"\u306D\u3053\u301C", "\x82\xCB\x82\xB1\x81\x60"}, // ねこ〜 as ねこ～
        {"\u2212", "\x81\x7C"},                             // − as －
        {"\u2016", "\x81\x61"},                             // ‖ as ∥
        {"\u00A2\u00A3\u00AC", "\x81\x91\x81\x92\x81\xCA"}, // ¢£¬ as ￠￡￢
        {"\uFF5E", "\x81\x60"},                             // already ～
        {"a~-", "a~-"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        ASSERT_TRUE(Utf8ToCp932Mapped(c.typed, bytes)) << c.typed;
        EXPECT_EQ(bytes, c.bytes) << c.typed;
    }
    // Only the look-alikes are mapped; the rest is still refused.
    std::string bytes;
    EXPECT_FALSE(Utf8ToCp932Mapped("\u301C\u2665", bytes));
    EXPECT_EQ(MapToCp932Forms("\u301C\u2665\u301C"), "\uFF5E\u2665\uFF5E");
}
