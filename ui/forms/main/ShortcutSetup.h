#pragma once

#include "core/shortcut/ShortcutKey.h"
#include "ui/platform/ShortcutWay.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

class GlobalShortcutPortal;
class QWidget;

// "ショートカットを設定": a key that summons the window from anywhere on the
// desktop, set up the way this desktop has (ShortcutWay). A portal's
// shortcut lives only with our session, so each start opens it again for
// the trigger bound last (kept in the state folder); GNOME's keybinding and
// sway's line start the program themselves.
class ShortcutSetup : public QObject
{
    Q_OBJECT

public:
    struct Desktop {
        ShortcutWay way = ShortcutWay::Portal;
        QDBusConnection bus = QDBusConnection::sessionBus();
        std::string recordPath;
        QString gsettings = QStringLiteral("gsettings");
        // What GNOME and sway run at the key.
        QString command;
    };

    // This desktop, as the session and GNOME Shell on the bus tell.
    static Desktop Current();
    // "nikoriba" when the search path finds it, else this program's own path.
    static QString OwnCommand();

    ShortcutSetup(QWidget* window, Desktop desktop, QObject* parent = nullptr);
    ~ShortcutSetup() override;

    const Desktop& desktop() const { return m_desktop; }

    // Once the window is up: the portal's shortcut bound in an earlier run
    // comes back, with no dialog and no message.
    void started();

    // The menu item: the dialog, then what OK asked for. Failures throw
    // NikoribaError.
    void open();

signals:
    // The shortcut was pressed while the program runs.
    void summoned(const QByteArray& activationToken);

private:
    GlobalShortcutPortal* portal();
    void setUpGnome(const ShortcutKey& key);
    void bindPortal(const ShortcutKey& key, const QKeySequence& wanted);
    void reportBound(const QString& trigger, const QKeySequence& wanted, const QString& description);
    void inform(const QString& text);

    QPointer<QWidget> m_window;
    Desktop m_desktop;
    GlobalShortcutPortal* m_portal = nullptr;
    // A user asked: the portal's answer is reported.
    bool m_asked = false;
};
