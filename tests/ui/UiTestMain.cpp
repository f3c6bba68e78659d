/*
 * Starts the tests on Qt's offscreen platform unless QT_QPA_PLATFORM names another; that must be
 * settled before the application is made.
 */
#include "tests/support/OwnHome.h"
#include "ui/base/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const OwnHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    Application application(argc, argv);
    Application::InstallFont();
    return RUN_ALL_TESTS();
}
