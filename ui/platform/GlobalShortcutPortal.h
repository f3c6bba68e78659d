#pragma once

#include "ui/platform/PortalRequest.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>

// Our shortcut through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts): KDE Plasma, and GNOME from 48
// on. The shortcut works only while our session is open, so it is kept
// open until this object goes.
//
// The shortcut goes in CreateSession's options: the KDE backend of Plasma
// 5.27 (Debian 12) registers it from there, and there BindShortcuts only
// opens System Settings. The session is then asked what it holds
// (ListShortcuts); only a portal that did not take it from the options is
// asked to bind it, which may show the desktop's own dialog. The session
// token is always the same: KDE names the shortcut's component after it,
// so the key the user gave it in System Settings is found again next run.
class GlobalShortcutPortal : public QObject
{
    Q_OBJECT

public:
    using Shortcut = std::pair<QString, QVariantMap>;
    using Shortcuts = QList<Shortcut>;

    static constexpr const char* SessionToken = "nikoriba_shortcuts";
    static constexpr const char* ShortcutId = "summon";
    static constexpr const char* AppId = "jp.kirinoha.nikoriba";

    explicit GlobalShortcutPortal(QDBusConnection bus, QObject* parent = nullptr);
    ~GlobalShortcutPortal() override;

    // Opens the session again with the trigger ("LOGO+semicolon") as the
    // shortcut's preferred one; bind: ask the portal to bind it when the
    // session does not hold it, else leave it at that (at a start, no
    // dialog). Ends with bound or failed.
    void open(const QString& trigger, bool bind);

    bool isOpen() const { return !m_session.isEmpty(); }

signals:
    // The shortcut was pressed.
    void activated(const QByteArray& activationToken);
    // The session holds the shortcut; the key the desktop gave it, as it
    // describes it, empty when it gave none (the key is taken).
    void bound(const QString& triggerDescription);
    void failed(const QString& why);

public slots:
    // D-Bus signals, delivered only to slots named by their signatures.
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);
    void onClosed(const QVariantMap& details);

private:
    using Answered = std::function<void(const QVariantMap& results)>;

    void registerApp();
    void createSession();
    void listShortcuts();
    void bindShortcuts();
    void finish(const QString& description);
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options, Answered answered);
    void closeSession(bool tellPortal = true);
    void fail(const QString& why);
    Shortcuts ours() const;
    // Our shortcut among those of a results map; nothing when missing.
    static std::optional<QString> triggerIn(const QVariantMap& results);

    QDBusConnection m_bus;
    PortalRequest m_request;
    QString m_trigger;
    bool m_bind = false;
    bool m_registered = false;
    QString m_session;
};
