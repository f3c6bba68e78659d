// Runs the real program on a virtual X display and, in one drag, moves a
// category from the end of a long list to its top: only a list that scrolls
// during the drag (held at the edge, or by the wheel) gets it there.
#include "tests/system/XvfbProgramTest.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kCategories = 300;
constexpr int kRowHeight = 12;
const std::string kSonota = "\x82\xbb\x82\xcc\x91\xbc"; // その他

std::string categoryName(int i)
{
    char name[8];
    std::snprintf(name, sizeof name, "C%03d", i);
    return name;
}

class X11DragScroll : public XvfbProgramTest
{
protected:
    void SetUp() override
    {
        XvfbProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string file = "[Sections]\r\n" + kSonota + "=\r\n";
        for (int i = 1; i < kCategories; ++i)
            file += categoryName(i) + "=\r\n";
        writeBytes(dir.file("k.bnr"), file);
        ASSERT_NO_FATAL_FAILURE(startProgram());
        // The category list's first row starts where the face list's does.
        listTop = top + height - 231;
    }

    void moveTo(int y) { xdotool({"mousemove", "--sync", std::to_string(left + 40), std::to_string(y)}); }
    int rowCenter(int visibleRow) const { return listTop + visibleRow * kRowHeight + kRowHeight / 2; }

    // Shows the end of the list and starts dragging a category there.
    void startDragNearTheEnd()
    {
        moveTo(rowCenter(0));
        xdotool({"click", "1"});
        xdotool({"key", "End"});
        moveTo(rowCenter(15));
        xdotool({"mousedown", "1"});
        for (int step = 1; step <= 4; ++step)
            moveTo(rowCenter(15) - 10 * step);
    }

    // Drops on the second row (the first, その他, takes nothing).
    void dropOnSecondRow()
    {
        moveTo(rowCenter(1));
        moveTo(rowCenter(1) + 1);
        xdotool({"mouseup", "1"});
    }

    std::vector<std::string> sections() const
    {
        std::stringstream file(readBytes(dir.file("k.bnr")));
        std::vector<std::string> names;
        bool inSections = false;
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line.front() == '[') {
                inSections = line == "[Sections]";
                continue;
            }
            if (inSections)
                names.push_back(line.substr(0, line.find('=')));
        }
        return names;
    }

    // A category from the end now follows その他, before C001.
    void expectMovedToTheTop()
    {
        std::vector<std::string> names;
        for (int i = 0; i < 100; ++i) {
            names = sections();
            if (names.size() > 1 && names[1] != categoryName(1))
                break;
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_EQ(names.size(), static_cast<std::size_t>(kCategories));
        EXPECT_GE(names[1], categoryName(kCategories - 30)) << names[1];
        EXPECT_EQ(names[2], categoryName(1));
    }

    int listTop = 0;
};

TEST_F(X11DragScroll, HeldAtTheTopEdgeTheListScrollsToItsStart)
{
    startDragNearTheEnd();
    moveTo(listTop + 4);
    std::this_thread::sleep_for(5s);
    dropOnSecondRow();
    expectMovedToTheTop();
}

TEST_F(X11DragScroll, TheWheelScrollsTheListDuringADrag)
{
    startDragNearTheEnd();
    moveTo(rowCenter(8));
    xdotool({"click", "--repeat", "120", "--delay", "5", "4"});
    dropOnSecondRow();
    expectMovedToTheTop();
}

} // namespace
