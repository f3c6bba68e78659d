#pragma once

#include "ui/platform/DesktopSession.h"
#include "ui/platform/PasteSender.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QWidget;

// Paste after a copy: gives the focus back to the window the user was
// typing in and sends it one paste keystroke, by the way this session
// allows; where none does, the copy stays alone.
class PasteAfterCopy
{
public:
    enum class Way {
        None,   // copy only
        X11,    // XTest, also for X windows under XWayland
        Sway,   // wtype on a wlroots compositor
        Portal, // the RemoteDesktop portal of GNOME or KDE
    };

    // The way for the session; wtypeOnPath: an executable wtype on PATH.
    static Way choose(const DesktopSession& session, bool wtypeOnPath);

    // The keystroke for the target's class or app id, given the settings'
    // list of more terminals.
    static PasteKey keyFor(const QString& targetClass, const std::string& extraTerminals);
    // The same for the way: through the portal the target's kind is not
    // known, and Shift+Insert pastes in fields and terminals alike (the
    // face then goes into the primary selection as well).
    static PasteKey keyFor(Way way, const QString& targetClass, const std::string& extraTerminals);

    // extraTerminals: the settings' list of more terminals.
    PasteAfterCopy(QWidget* window, std::string extraTerminals);
    ~PasteAfterCopy();

    // Before our window is shown or raised: the window that has the focus
    // now is the one to paste into.
    void rememberTarget();

    // The setting was turned on: the way is chosen afresh, and a portal
    // that refused is asked again.
    void reset();

    // What the person is to be told, shown by the caller.
    using Tell = std::function<void(const QString& message)>;
    // A copy that was not pasted, for a reason told before.
    using NotPasted = std::function<void()>;

    // After a copy of text: our window goes out of the way and the target
    // gets the keystroke. Where nothing was typed, the window comes back
    // and tell gets why; the same reason again calls notPasted instead.
    // Either may be called after paste has returned.
    void paste(const QString& text, Tell tell, NotPasted notPasted = {});

private:
    void copyOnly(const QString& why, const Tell& tell, const NotPasted& notPasted);
    void bringBack();

    QPointer<QWidget> m_window;
    std::string m_extraTerminals;
    Way m_way = Way::None;
    std::unique_ptr<PasteSender> m_sender;
    // A portal that refused or was cancelled: asked again only through
    // reset, when the setting is turned on again.
    bool m_refused = false;
    QString m_told; // the last reason told, until the setting is turned on again
};
