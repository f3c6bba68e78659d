// The desktop as the paste and the clipboard hand-over see it: taken from
// Qt and the environment once, so both choose by the same session.
#include "ui/platform/DesktopSession.h"

#include "tests/support/ScopedEnvironment.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(DesktopSession, IsReadOnceFromQtAndTheEnvironment)
{
    const ScopedEnvironment saved({"SWAYSOCK", "XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "DISPLAY"});
    // A reference to the shared object, which may have been built earlier in the process. The
    // comparisons hold as long as the environment has not changed since then.
    const DesktopSession& first = DesktopSession::current();
    EXPECT_EQ(first.platform, QGuiApplication::platformName());
    EXPECT_EQ(first.swaySocket, qEnvironmentVariable("SWAYSOCK"));
    EXPECT_EQ(first.currentDesktop, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    EXPECT_EQ(first.waylandDisplay, !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    EXPECT_EQ(first.x11Display, !qEnvironmentVariableIsEmpty("DISPLAY"));
    // This has to be a copy: first refers to the shared object, so a second reading would change
    // it too and a comparison with it would show nothing.
    const DesktopSession before = first;

    // Each variable gets a value that differs from its present one, such as a path for an empty
    // socket, so a second reading of the environment would fail the checks below.
    ScopedEnvironment::set("SWAYSOCK", before.swaySocket.isEmpty() ? "/run/user/1000/sway-ipc.sock" : "");
    ScopedEnvironment::set("XDG_CURRENT_DESKTOP",
                           (before.currentDesktop + QStringLiteral(":KDE")).toStdString());
    ScopedEnvironment::set("WAYLAND_DISPLAY",
                           before.waylandDisplay ? std::nullopt : std::optional<std::string>("wayland-9"));
    ScopedEnvironment::set("DISPLAY", before.x11Display ? std::nullopt : std::optional<std::string>(":9"));
    const DesktopSession& again = DesktopSession::current();
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.swaySocket, before.swaySocket);
    EXPECT_EQ(again.currentDesktop, before.currentDesktop);
    EXPECT_EQ(again.waylandDisplay, before.waylandDisplay);
    EXPECT_EQ(again.x11Display, before.x11Display);
}

} // namespace
