#pragma once

#include "ui/platform/PasteSender.h"
#include "ui/platform/PortalRequest.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QList>
#include <QVariant>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PortalSignals;

// Sends the paste keystroke on Wayland under GNOME and KDE through the
// desktop's RemoteDesktop portal (org.freedesktop.portal.RemoteDesktop).
// The portal asks the user before it lets a program type; one session with
// a keyboard is kept for the whole run, so the user is asked at most once a
// run. From version 2 on the portal may hand out a restore token, kept in
// the state folder, with which it starts the next run's session unasked.
// A refusal, a cancel or a closed session is remembered: this sender never
// asks again (turning the setting off and on makes a new one).
//
// Nothing is remembered of the target: the compositor gives the focus back
// to the earlier window once ours is hidden, and the keys go to whatever
// window has the focus, which is never ours (it is checked first).
class PortalPasteSender : public PasteSender
{
public:
    PortalPasteSender();
    // bus: where the portal is asked; tokenPath: the restore token's file.
    PortalPasteSender(QDBusConnection bus, std::string tokenPath);
    ~PortalPasteSender() override;

    PortalPasteSender(const PortalPasteSender&) = delete;
    PortalPasteSender& operator=(const PortalPasteSender&) = delete;

    void rememberTarget() override;
    [[nodiscard]] QString targetClass() const override;
    void paste(PasteKey key, std::function<void(const QString& failure)> done) override;

private:
    enum class State { Idle, Starting, Ready, Refused };
    struct Paste {
        PasteKey key;
        std::function<void(const QString&)> done;
    };
    using Answered = std::function<void(const QVariantMap& results)>;

    void next();
    void waitForFocus(qint64 settleMs, qint64 limitMs);
    void pollFocus();
    void withSession();
    void startSession();
    void createSession();
    void selectDevices();
    void startDevices();
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options, Answered answered);
    void refuse(const QString& why);
    void sendKeys();
    void sendKey(std::size_t index);
    void finish(const QString& failure);

    QDBusConnection m_bus;
    std::string m_tokenPath;
    std::unique_ptr<PortalSignals> m_signals; // also the context of timers and calls
    PortalRequest m_request;
    State m_state = State::Idle;
    QString m_refusal;
    uint m_version = 0;
    QString m_session;
    std::deque<Paste> m_queue;
    bool m_working = false;
    // The key events of the paste being sent (keysym, pressed), and the
    // keys pressed so far, released whatever happens.
    std::vector<std::pair<int, bool>> m_events;
    std::vector<int> m_down;
    QString m_keyFailure;
    // The wait for the focus to leave our window before the key.
    QElapsedTimer m_focusWait;
    QElapsedTimer m_unfocused;
    qint64 m_settleMs = 0;
    qint64 m_focusLimitMs = 0;
};
