// The window a copy pastes into on X11, as the paste sender picks it on a
// virtual X display with no window manager: another program's window that
// had the input, never one of ours.
#include "tests/system/XvfbProgramTest.h"
#include "ui/platform/X11PasteSender.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// Where the input is as ours is summoned again.
enum class Focus { OurWindow, OurNativeChild, OurDialog, NoWindow };

struct TargetCase {
    const char* name;
    friend void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }
    Focus focus;
    std::string targetClass; // after the second summons
};

class X11PasteTargetTest : public XvfbProgramTest, public testing::WithParamInterface<TargetCase>
{
protected:
    void SetUp() override
    {
        XvfbProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Qt on that display, with the folders of the test.
        for (const std::string& entry : env) {
            const auto eq = entry.find('=');
            ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        other = XOpenDisplay(display.c_str());
        ASSERT_NE(other, nullptr);
    }

    void TearDown() override
    {
        if (other)
            XCloseDisplay(other);
        ::unsetenv("DISPLAY");
        XvfbProgramTest::TearDown();
    }

    // A window of another program, of that class, mapped.
    Window otherWindow(const char* windowClass)
    {
        const Window window
            = XCreateSimpleWindow(other, DefaultRootWindow(other), 600, 400, 200, 100, 0, 0, 0);
        XClassHint hint{};
        std::string name = "other";
        std::string klass = windowClass;
        hint.res_name = name.data();
        hint.res_class = klass.data();
        XSetClassHint(other, window, &hint);
        XSelectInput(other, window, StructureNotifyMask);
        XMapWindow(other, window);
        for (XEvent event; XWindowEvent(other, window, StructureNotifyMask, &event), event.type != MapNotify;)
            ;
        return window;
    }

    // Gives the window the input as a window manager or a click would.
    void focus(Window window)
    {
        XSetInputFocus(other, window, RevertToParent, CurrentTime);
        XSync(other, False);
        QTest::qWait(50);
    }

    Display* other = nullptr;
};

TEST_P(X11PasteTargetTest, ASummonsFromOurOwnWindowKeepsTheWindowBefore)
{
    const TargetCase& c = GetParam();
    int argc = 1;
    char name[] = "x11_paste_target_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QMainWindow ours;
    auto* panel = new QWidget;
    auto* field = new QLineEdit;
    field->setAttribute(Qt::WA_NativeWindow);
    (new QVBoxLayout(panel))->addWidget(field);
    ours.setCentralWidget(panel);
    ours.resize(300, 200);
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    QDialog dialog(&ours);
    dialog.resize(100, 50);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    const std::unique_ptr<X11PasteSender> sender = X11PasteSender::create(&ours);
    ASSERT_NE(sender, nullptr) << "no XTest on the virtual display";
    // Summoned from the other program.
    focus(otherWindow("Gedit"));
    sender->rememberTarget();
    ASSERT_EQ(sender->targetClass().toStdString(), "Gedit");

    switch (c.focus) {
    case Focus::OurWindow:
        focus(ours.winId());
        break;
    case Focus::OurNativeChild:
        focus(field->winId());
        break;
    case Focus::OurDialog:
        focus(dialog.winId());
        break;
    case Focus::NoWindow:
        focus(PointerRoot);
        break;
    }
    sender->rememberTarget();
    EXPECT_EQ(sender->targetClass().toStdString(), c.targetClass);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, X11PasteTargetTest,
    testing::Values(TargetCase{"FromOurWindow", Focus::OurWindow, "Gedit"},
                    TargetCase{"FromAFieldWithAWindowOfItsOwn", Focus::OurNativeChild, "Gedit"},
                    TargetCase{"FromOurDialog", Focus::OurDialog, "Gedit"},
                    // Nothing had the input: nothing to paste into, not the window before.
                    TargetCase{"FromNoWindow", Focus::NoWindow, ""}),
    [](const testing::TestParamInfo<TargetCase>& test) { return std::string(test.param.name); });

} // namespace
