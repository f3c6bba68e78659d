#pragma once

#include "ui/platform/DesktopSession.h"

#include <QDBusConnection>

// How a desktop-wide shortcut is set up on this desktop.
enum class ShortcutWay {
    Portal,          // the GlobalShortcuts portal: KDE Plasma, GNOME 48 on, others that have it
    GnomeKeybinding, // a custom keybinding in GNOME's settings: GNOME before 48
    Sway,            // a bindsym line the user adds to sway's configuration
};

// gnomeShellMajor: GNOME Shell's major version, 0 when unknown (taken as
// one before 48, whose keybindings every version still runs).
ShortcutWay ShortcutWayFor(const DesktopSession& session, int gnomeShellMajor);

// GNOME Shell's ShellVersion on the bus; 0 when it does not answer.
int GnomeShellMajor(const QDBusConnection& bus);

// Whether XDG_CURRENT_DESKTOP names the desktop, case aside.
bool DesktopNamed(const DesktopSession& session, const QString& name);
