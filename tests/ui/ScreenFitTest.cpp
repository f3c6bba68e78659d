/*
 * Checks how windows are kept within a screen. The arithmetic is tried on plain rectangles, so
 * screens the test machine does not have can be covered, and one last test opens the real main
 * window to see that a place that fits is left alone.
 */
#include "ui/base/ScreenFit.h"

#include "tests/ui/FormsFixture.h"
#include "ui/forms/MainFormUnit.h"

#include <QScreen>
#include <gtest/gtest.h>

namespace {

// The name becomes the end of the test's name, so it must be unique and hold only letters, digits
// or underscores.
struct FitCase {
    const char* name;
    QRect window;
    QRect available;
    QRect fitted;
};

class ScreenFitTest : public testing::TestWithParam<FitCase>
{};

// A window past an edge is moved just far enough: 640 - 415 = 225 and 450 - 250 = 200. One larger
// than the screen takes the screen's size, and an empty screen area changes nothing.
TEST_P(ScreenFitTest, KeepsAWindowThatFitsAndMovesOrShrinksOneThatDoesNot)
{
    EXPECT_EQ(FitOnScreen(GetParam().window, GetParam().available), GetParam().fitted);
}

// The main window's place is 292, 208 and 415 x 250 or so; a screen of
// 1280 x 900 shown at twice the scale is 640 x 450.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenFitTest,
    testing::Values(
        FitCase{"Fits", {292, 208, 415, 250}, {0, 0, 1280, 900}, {292, 208, 415, 250}},
        FitCase{"PastRightAndBottom", {292, 208, 415, 250}, {0, 0, 640, 450}, {225, 200, 415, 250}},
        FitCase{"BelowAPanel", {292, 0, 415, 250}, {0, 32, 1280, 868}, {292, 32, 415, 250}},
        FitCase{"LeftOfTheScreen", {-100, 10, 415, 250}, {0, 0, 640, 450}, {0, 10, 415, 250}},
        FitCase{"LargerThanTheScreen", {292, 208, 700, 500}, {0, 0, 640, 450}, {0, 0, 640, 450}},
        FitCase{"OnASecondScreen", {1500, 208, 415, 250}, {1280, 0, 1024, 768}, {1500, 208, 415, 250}},
        FitCase{"NoScreenArea", {292, 208, 415, 250}, {}, {292, 208, 415, 250}}),
    [](const testing::TestParamInfo<FitCase>& test) { return std::string(test.param.name); });

struct GrowCase {
    const char* name;
    QRect frame;
    QRect available;
    int wanted;
    int room;
};

class RoomToGrowTest : public testing::TestWithParam<GrowCase>
{};

// The room is what lies below the frame, between 0 and the wanted height: 800 - (10 + 700) = 90,
// while 800 - (100 + 770) is negative and gives 0. Without a screen area the full 224 is granted.
TEST_P(RoomToGrowTest, GrowsNoFurtherThanTheBottomEdge)
{
    EXPECT_EQ(RoomToGrow(GetParam().frame, GetParam().available, GetParam().wanted), GetParam().room);
}

// A 900 x 770 window on a 1280 x 800 screen, a bar of 224.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomToGrowTest,
    testing::Values(GrowCase{"RoomForAll", {10, 10, 900, 400}, {0, 0, 1280, 800}, 224, 224},
                    GrowCase{"SomeRoom", {10, 10, 900, 700}, {0, 0, 1280, 800}, 224, 90},
                    GrowCase{"FillsTheScreen", {10, 10, 900, 790}, {0, 0, 1280, 800}, 224, 0},
                    GrowCase{"PastTheEdge", {10, 100, 900, 770}, {0, 0, 1280, 800}, 224, 0},
                    GrowCase{"AboveAPanel", {10, 10, 900, 700}, {0, 0, 1280, 768}, 224, 58},
                    GrowCase{"OnASecondScreen", {1300, 10, 900, 400}, {1280, 0, 1024, 600}, 224, 190},
                    GrowCase{"NoScreenArea", {10, 10, 900, 770}, {}, 224, 224}),
    [](const testing::TestParamInfo<GrowCase>& test) { return std::string(test.param.name); });

class MainWindowPlaceTest : public FormsFixture
{};

// On a screen that holds it, the window opens where it always has.
TEST_F(MainWindowPlaceTest, OpensAtItsPlaceWhereTheScreenHoldsIt)
{
    showMain();
    // On a smaller screen the window may rightly be moved, so the position below means something
    // only once this holds.
    ASSERT_TRUE(MainForm->screen()->availableGeometry().contains(MainForm->geometry()));
    EXPECT_EQ(MainForm->pos(), QPoint(292, 208));
}

} // namespace
