// The program ended from outside: SIGTERM and SIGHUP reach the event loop,
// and the window closes with no question, storing its layout.
#include "ui/platform/EndSignals.h"

#include "tests/ui/FormsFixture.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/main/WindowLayoutSync.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

bool defaultAction(int signal)
{
    struct sigaction now = {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler == SIG_DFL;
}

class EndSignalsTest : public testing::TestWithParam<int>
{};

TEST_P(EndSignalsTest, ReachTheLoopAndGetTheirDefaultBackAfterwards)
{
    const int signal = GetParam();
    {
        EndSignals catcher;
        ASSERT_TRUE(catcher.catching());
        // Not caught, it would end the tests.
        ASSERT_FALSE(defaultAction(signal));
        QSignalSpy received(&catcher, &EndSignals::received);
        ASSERT_EQ(::raise(signal), 0);
        ASSERT_TRUE(received.wait(5000));
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.front().front().toInt(), signal);
    }
    EXPECT_TRUE(defaultAction(SIGTERM));
    EXPECT_TRUE(defaultAction(SIGHUP));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& test) {
                             return std::string(test.param == SIGTERM ? "Term" : "Hup");
                         });

class EndFromOutsideTest : public FormsFixture
{
protected:
    void TearDown() override
    {
        FormsFixture::TearDown();
        settings.windowLayout = {};
    }
};

// No confirmation is asked (the fixture fails at a dialog nobody answers),
// and the zoom and the size are kept as at a confirmed close.
TEST_F(EndFromOutsideTest, ClosesWithNoQuestionAndStoresTheLayout)
{
    start("[Sections]\r\nその他=\r\n\r\n[その他]\r\nかお=\r\n", "かお\t(・ω・)\tn\r\n");
    MainForm->layoutSync().zoomBy(2);
    MainForm->resize(500, 300);
    EndSignals catcher;
    ASSERT_TRUE(catcher.catching());
    QObject::connect(&catcher, &EndSignals::received, MainForm, [] { MainForm->endFromOutside(); });
    ASSERT_EQ(::raise(SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!MainForm->isVisible(), 5000);
    EXPECT_EQ(dialogsShown, 0);
    const std::string stored = readBytes(dir.file("config/Kirinoha.conf"));
    EXPECT_NE(stored.find("FontSize=16\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find(",500,300\r\n"), std::string::npos) << stored;
}

} // namespace
