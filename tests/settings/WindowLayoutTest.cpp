/*
 * Checks how a window layout is read from text and kept in the settings store. The first half
 * feeds texts to the parsers for rectangles, column widths, font sizes and flags, which answer
 * with an empty optional for whatever they refuse. The second half saves and loads whole layouts
 * through a Kirinoha.conf in a temporary folder and compares the exact bytes. Each part of a
 * layout is optional on its own, which is why a bad or missing value does not cost the others.
 */
#include "core/settings/WindowLayout.h"

#include "core/ini/RegIniFile.h"
#include "core/io/NikoribaError.h"
#include "core/settings/Settings.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace {

using Rect = WindowLayout::Rect;
using Columns = WindowLayout::Columns;

// One text with the result expected from each of the three parsers; an empty optional means that
// parser refuses it.
struct ValueCase {
    const char* name;
    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::optional<Rect> rect;
    std::optional<Columns> columns;
    std::optional<int> fontSize;
};

class WindowLayoutValueTest : public testing::TestWithParam<ValueCase>
{};

// The same text read as each kind of value: what one accepts, the others
// refuse by their count of numbers.
TEST_P(WindowLayoutValueTest, ParsesOnlyWellFormedValuesInRange)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(WindowLayout::ParseRect(c.text), c.rect);
    EXPECT_EQ(WindowLayout::ParseColumns(c.text), c.columns);
    EXPECT_EQ(WindowLayout::ParseFontSize(c.text), c.fontSize);
}

// The pairs of cases mark the borders: a top of 32767 or -32768 is accepted and one step further
// refused, and font sizes run from 8 to 48. Blanks around a number are allowed, but not inside it,
// as "29 2" shows, nor is a plus sign, a fraction or an empty field. Negative positions are valid,
// since a screen may lie left of or above the primary one; sizes and column widths must be
// positive.
INSTANTIATE_TEST_SUITE_P(
    Values, WindowLayoutValueTest,
    testing::Values(
        ValueCase{"Rect", "292,208,415,250", Rect{292, 208, 415, 250}, {}, {}},
        ValueCase{"RectWithBlanks", " 292 , 208,\t415 ,250 ", Rect{292, 208, 415, 250}, {}, {}},
        ValueCase{"RectLeftOfThePrimaryScreen", "-1500,-20,415,250", Rect{-1500, -20, 415, 250}, {}, {}},
        ValueCase{"RectNegativeWidth", "292,208,-415,250", {}, {}, {}},
        ValueCase{"RectZeroHeight", "292,208,415,0", {}, {}, {}},
        ValueCase{"RectTiny", "292,208,10,10", {}, {}, {}},
        ValueCase{"RectHuge", "0,0,100000,250", {}, {}, {}},
        ValueCase{"RectFarAway", "99999,0,415,250", {}, {}, {}},
        ValueCase{"RectFarBelow", "40,99999,520,300", {}, {}, {}},
        ValueCase{"RectFarAbove", "40,-99999,520,300", {}, {}, {}},
        ValueCase{"RectLowestY", "40,32767,520,300", Rect{40, 32767, 520, 300}, {}, {}},
        ValueCase{"RectPastLowestY", "40,32768,520,300", {}, {}, {}},
        ValueCase{"RectHighestY", "40,-32768,520,300", Rect{40, -32768, 520, 300}, {}, {}},
        ValueCase{"RectPastHighestY", "40,-32769,520,300", {}, {}, {}},
        ValueCase{"RectPastInt", "0,0,415,99999999999999999999", {}, {}, {}},
        ValueCase{"RectFiveNumbers", "1,2,415,250,5", {}, {}, {}},
        ValueCase{"RectEmptyField", "292,,415,250", {}, {}, {}},
        ValueCase{"RectTrailingComma", "292,208,415,250,", {}, {}, {}},
        ValueCase{"RectPlusSign", "+292,208,415,250", {}, {}, {}},
        ValueCase{"RectDecimal", "292,208,415.5,250", {}, {}, {}},
        ValueCase{"RectBlankInNumber", "29 2,208,415,250", {}, {}, {}},
        ValueCase{"Columns", "128,137,142", {}, Columns{128, 137, 142}, {}},
        ValueCase{"ColumnsZero", "0,137,142", {}, {}, {}},
        ValueCase{"ColumnsNegative", "128,-1,142", {}, {}, {}},
        ValueCase{"ColumnsHuge", "128,137,40000", {}, {}, {}}, ValueCase{"ColumnsTwo", "128,137", {}, {}, {}},
        ValueCase{"Font", "12", {}, {}, 12}, ValueCase{"FontSmallest", "8", {}, {}, 8},
        ValueCase{"FontLargest", "48", {}, {}, 48}, ValueCase{"FontTooSmall", "7", {}, {}, {}},
        ValueCase{"FontTooLarge", "49", {}, {}, {}}, ValueCase{"FontNegative", "-12", {}, {}, {}},
        ValueCase{"FontWithUnit", "12px", {}, {}, {}}, ValueCase{"Garbage", "abc", {}, {}, {}},
        ValueCase{"Empty", "", {}, {}, {}}),
    [](const testing::TestParamInfo<ValueCase>& test) { return std::string(test.param.name); });

// The whole text must match: " 1" is refused, although the lists of numbers allow blanks. A
// refused text gives nullopt, which is distinct from a stored 0.
TEST(WindowLayoutFlagTest, OnlyOneAndZeroAreFlags)
{
    EXPECT_EQ(WindowLayout::ParseFlag("1"), true);
    EXPECT_EQ(WindowLayout::ParseFlag("0"), false);
    for (const char* text : {"", "yes", "true", " 1", "10", "-1"})
        EXPECT_EQ(WindowLayout::ParseFlag(text), std::nullopt) << text;
}

class WindowLayoutStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        // Made up front because the tests write the store, or put a folder in its place, before
        // calling any settings code.
        std::filesystem::create_directories(config);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
    }

    // Must stay first: config is derived from dir and file from config, in the order declared.
    TempDir dir;
    std::string config = dir.file("config");
    std::string file = config + "/Kirinoha.conf";
};

TEST_F(WindowLayoutStoreTest, SavedValuesGoBesideTheOtherSettingsAndComeBack)
{
    writeBytes(file, "[Nikoriba]\r\nFepKind=WXG\r\n");
    // The order is rectangle, columns, find bar open, font size. The negative left edge checks
    // that the sign survives the way out and back.
    const WindowLayout layout{Rect{-40, 30, 500, 320}, Columns{90, 200, 204}, true, 20};
    SaveWindowLayout(layout);
    EXPECT_EQ(readBytes(file),
              "[Nikoriba]\r\nFepKind=WXG\r\nWindowRect=-40,30,500,320\r\nColumnWidths=90,200,204\r\n"
              "FindBarOpen=1\r\nFontSize=20\r\n");
    // LoadProgramSettings is asked only after a fresh load, so the layout has come back from the
    // file.
    LoadSettings();
    EXPECT_EQ(LoadProgramSettings().windowLayout, layout);
    EXPECT_EQ(FepKind, "WXG");
}

// Three numbers are no rectangle and "on" is no flag, so both come back empty, as does the font
// size that is not there. The column widths between them are still read.
TEST_F(WindowLayoutStoreTest, AbsentAndMalformedValuesAreAbsentEachOnItsOwn)
{
    writeBytes(file, "[Nikoriba]\r\nWindowRect=1,2,3\r\nColumnWidths=100,100,100\r\nFindBarOpen=on\r\n");
    EXPECT_EQ(LoadWindowLayout(),
              (WindowLayout{std::nullopt, Columns{100, 100, 100}, std::nullopt, std::nullopt}));
    // A valid font size under another section does not count.
    writeBytes(file, "[Other]\r\nFontSize=20\r\n");
    EXPECT_EQ(LoadWindowLayout(), WindowLayout{});
}

// An empty optional leaves its stored line alone instead of removing it, so WindowRect keeps
// 1,2,300,200. A find bar flag of false is a value like any other and is written as 0.
TEST_F(WindowLayoutStoreTest, OnlyTheValuesPresentAreWritten)
{
    writeBytes(file, "[Nikoriba]\r\nWindowRect=1,2,300,200\r\n");
    SaveWindowLayout(WindowLayout{std::nullopt, std::nullopt, false, 14});
    EXPECT_EQ(readBytes(file), "[Nikoriba]\r\nWindowRect=1,2,300,200\r\nFindBarOpen=0\r\nFontSize=14\r\n");
}

TEST_F(WindowLayoutStoreTest, AStoreThatCannotBeWrittenThrowsOrIsToldQuietly)
{
    ::mkdir(file.c_str(), 0700); // a folder where the file goes
    const WindowLayout layout{Rect{0, 0, 400, 300}, std::nullopt, std::nullopt, 12};
    // The two calls meet the same obstacle: SaveWindowLayout throws, while RememberWindowLayout
    // turns the failure into false.
    EXPECT_THROW(SaveWindowLayout(layout), NikoribaError);
    EXPECT_FALSE(RememberWindowLayout(layout));
    // The folder is empty, so remove can delete it; the path is then free and the same layout is
    // stored in a new file.
    std::filesystem::remove(file);
    EXPECT_TRUE(RememberWindowLayout(layout));
    EXPECT_EQ(readBytes(file), "[Nikoriba]\r\nWindowRect=0,0,400,300\r\nFontSize=12\r\n");
}

} // namespace
