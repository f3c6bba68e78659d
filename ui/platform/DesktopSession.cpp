/*
 * Reads Qt's platform name and the environment once, at the first call, and returns the same
 * object afterwards; a display variable set to an empty string counts as unset.
 */
#include "ui/platform/DesktopSession.h"

#include <QGuiApplication>

const DesktopSession& DesktopSession::current()
{
    static const DesktopSession session{QGuiApplication::platformName(),
                                        qEnvironmentVariable("SWAYSOCK"),
                                        qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                                        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                                        !qEnvironmentVariableIsEmpty("DISPLAY")};
    return session;
}
