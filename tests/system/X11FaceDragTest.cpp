// Runs the real program on a virtual X display and drags its face into
// another program's window: the drop gets the face as text, and its
// Shift_JIS bytes beside it, from the face list and from the find bar.
#include "tests/system/XvfbProgramTest.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string kDropTarget = DROP_TARGET_BINARY;
const std::string kFaceUtf8 = "(\xE3\x83\xBB\xE3\x82\xBD\xE3\x83\xBB)"; // (・ソ・)

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

class X11FaceDrag : public XvfbProgramTest
{
protected:
    void SetUp() override
    {
        XvfbProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startProgram());
        // Beside the main window, or under it when there is no room.
        targetX = left + width + 40 + 200 <= 1024 ? left + width + 40 : 10;
        targetY = targetX == 10 ? std::min(top + height + 40, 768 - 110) : top;
        target = startChild(
            {kDropTarget, dir.file("dropped"), std::to_string(targetX), std::to_string(targetY)}, env);
        ASSERT_GT(target.pid, 0);
        ASSERT_FALSE(xdotool({"search", "--sync", "--onlyvisible", "--name", "drop-target"}).empty());
    }

    void TearDown() override
    {
        if (target.pid > 0) {
            ::kill(target.pid, SIGKILL);
            ::waitpid(target.pid, nullptr, 0);
        }
        XvfbProgramTest::TearDown();
    }

    void moveTo(int x, int y) { xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}); }

    // Presses at the point and lets go in the middle of the drop target,
    // moving there in steps as a hand does.
    void dragFrom(int x, int y)
    {
        moveTo(x, y);
        xdotool({"mousedown", "1"});
        const int toX = targetX + 100;
        const int toY = targetY + 50;
        constexpr int kSteps = 12;
        for (int step = 1; step <= kSteps; ++step) {
            moveTo(x + (toX - x) * step / kSteps, y + (toY - y) * step / kSteps);
            std::this_thread::sleep_for(30ms);
        }
        moveTo(toX + 1, toY);
        std::this_thread::sleep_for(200ms);
        xdotool({"mouseup", "1"});
    }

    // What the target took: the action, then each format's bytes; empty
    // when nothing was dropped within a few seconds.
    std::map<std::string, std::string> dropped()
    {
        std::map<std::string, std::string> formats;
        for (int i = 0; i < 100 && ::access(dir.file("dropped").c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(50ms);
        if (::access(dir.file("dropped").c_str(), F_OK) != 0)
            return formats;
        std::stringstream report(readBytes(dir.file("dropped")));
        std::string line;
        if (!std::getline(report, line))
            return formats;
        formats["action"] = line;
        while (std::getline(report, line)) {
            const auto tab = line.find('\t');
            if (tab != std::string::npos)
                formats[line.substr(0, tab)] = fromHex(line.substr(tab + 1));
        }
        return formats;
    }

    void expectTheFace(const std::map<std::string, std::string>& formats)
    {
        ASSERT_FALSE(formats.empty()) << "nothing was dropped";
        EXPECT_EQ(formats.at("action"), "copy");
        ASSERT_TRUE(formats.count("text/plain")) << "no text";
        EXPECT_EQ(formats.at("text/plain"), kFaceUtf8);
        ASSERT_TRUE(formats.count("text/plain;charset=Shift_JIS")) << "no Shift_JIS form";
        EXPECT_EQ(formats.at("text/plain;charset=Shift_JIS"), kFace);
    }

    int windowBottom()
    {
        std::stringstream shell(xdotool({"getwindowgeometry", "--shell", windowId}));
        int y = 0;
        int h = 0;
        for (std::string line; std::getline(shell, line);) {
            if (line.rfind("Y=", 0) == 0)
                y = std::stoi(line.substr(2));
            else if (line.rfind("HEIGHT=", 0) == 0)
                h = std::stoi(line.substr(7));
        }
        return y + h;
    }

    Process target;
    int targetX = 0;
    int targetY = 0;
};

TEST_F(X11FaceDrag, AFaceFromTheFaceListDropsAsTextAndCopiesNothing)
{
    dragFrom(left + width - 60, top + height - 231 + 8);
    ASSERT_NO_FATAL_FAILURE(expectTheFace(dropped()));
    // A drag is no copy: the clipboard is nobody's still.
    EXPECT_EQ(paste("text/plain;charset=Shift_JIS"), "");
}

TEST_F(X11FaceDrag, AFaceFromTheFindBarDropsAsText)
{
    xdotool({"key", "ctrl+f"});
    xdotool({"type", "kao"});
    std::this_thread::sleep_for(300ms);
    // The window grew by the bar.
    const int bottom = windowBottom();
    // The bar's first result, found by a double-click that copies it.
    int rowY = -1;
    // From above the bar down: a double-click on the lists, the field or
    // the header copies nothing.
    for (int y = bottom - 240; y < bottom && rowY < 0; y += 8) {
        xdotool({"mousemove",
                 "--sync",
                 std::to_string(left + 30),
                 std::to_string(y),
                 "click",
                 "--repeat",
                 "2",
                 "--delay",
                 "80",
                 "1"});
        if (paste("text/plain;charset=Shift_JIS") == kFace)
            rowY = y;
    }
    ASSERT_GE(rowY, 0) << "no result row found";
    // Not where the probe left the pointer: a move there would never end.
    dragFrom(left + 40, rowY);
    ASSERT_NO_FATAL_FAILURE(expectTheFace(dropped()));
}

} // namespace
