#pragma once

#include "core/paste/PasteKeyRule.h"

#include <QString>
#include <functional>

// One way of giving the focus back to the window the user was typing in and
// sending it one paste keystroke: X11 (XTest), sway (wtype), or the desktop's
// RemoteDesktop portal. Nothing but that one keystroke is ever sent, never
// to our own window, and never when the target is not known.
class PasteSender
{
public:
    virtual ~PasteSender() = default;

    // Remembers the window that has the focus now. Called just before our
    // window is shown or raised (at the start and on every summons).
    virtual void rememberTarget() = 0;

    // The remembered window's class (X11 WM_CLASS) or app id (sway), which
    // tells a terminal; empty where it cannot be known (the portal).
    [[nodiscard]] virtual QString targetClass() const = 0;

    // Called after the copy, once our window has been minimised or hidden:
    // activates the remembered window where the platform lets us, waits until
    // it has the focus, then sends the key. done gets an empty text when the
    // key was sent, else why nothing was typed. done may be called before
    // paste returns.
    virtual void paste(PasteKey key, std::function<void(const QString& failure)> done) = 0;
};
