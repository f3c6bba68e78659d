#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QVariantMap>

// A stand-in for the desktop's RemoteDesktop portal on a private session
// bus: it serves org.freedesktop.portal.RemoteDesktop as the portal's
// frontend does, answers every request with the Request object's Response
// signal, and writes each call it gets to its log, one line each.
class FakeRemoteDesktopPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint version READ version)
    Q_PROPERTY(uint AvailableDeviceTypes READ availableDeviceTypes)

public:
    // version: the interface's; startResponse: the answer to Start (0
    // accepts, 1 cancels, 2 refuses); token: the restore token a version 2
    // Start gives; failKeysym: a key whose press fails (0 for none).
    FakeRemoteDesktopPortal(uint version, uint startResponse, QString token, int failKeysym,
                            const QString& logPath);

    uint version() const { return m_version; }
    uint availableDeviceTypes() const { return 7; }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options);
    QDBusObjectPath SelectDevices(const QDBusObjectPath& session, const QVariantMap& options);
    QDBusObjectPath Start(const QDBusObjectPath& session, const QString& parentWindow,
                          const QVariantMap& options);
    void NotifyKeyboardKeysym(const QDBusObjectPath& session, const QVariantMap& options, int keysym,
                              uint state);

private:
    void log(const QString& line);
    QDBusObjectPath answer(const QVariantMap& options, uint response, const QVariantMap& results);
    bool knownSession(const QDBusObjectPath& session);

    uint m_version;
    uint m_startResponse;
    QString m_token;
    int m_failKeysym;
    QFile m_log;
    int m_requests = 0;
    QSet<QString> m_created;
    QSet<QString> m_started;
};
