#pragma once

#include <QString>

// The desktop the program runs on, as Qt and the environment tell it: what
// the ways of pasting and of keeping the last copy are chosen by. Tests
// make their own.
struct DesktopSession {
    QString platform;            // Qt's platform name: "xcb", "wayland", ...
    QString swaySocket;          // SWAYSOCK
    QString currentDesktop;      // XDG_CURRENT_DESKTOP
    bool waylandDisplay = false; // WAYLAND_DISPLAY is set
    bool x11Display = false;     // DISPLAY is set

    // The session of this process, read at the first call, once the
    // application object exists; neither changes while the program runs.
    static const DesktopSession& current();
};
