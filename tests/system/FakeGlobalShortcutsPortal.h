#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <utility>

// A stand-in for the desktop's GlobalShortcuts portal on a private session
// bus, as the portal's frontend serves org.freedesktop.portal.GlobalShortcuts
// with one of two KDE backends behind it:
//  - "kde527", Plasma 5.27 (Debian 12): CreateSession registers the
//    shortcuts of its options; BindShortcuts registers nothing (the real
//    one only opens System Settings);
//  - "bind", later ones: CreateSession takes the shortcuts the component
//    has already; BindShortcuts registers new ones.
// As kglobalaccel does, shortcuts are kept per component, named after the
// session token, across sessions; a trigger named taken gets no key. Every
// call goes to the log, one line each. TestPress(id) sends Activated for
// that id to each open session.
class FakeGlobalShortcutsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    using Shortcut = std::pair<QString, QVariantMap>;
    using Shortcuts = QList<Shortcut>;

    FakeGlobalShortcutsPortal(QString backend, QString taken, const QString& logPath);

    uint version() const { return 1; }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options);
    QDBusObjectPath ListShortcuts(const QDBusObjectPath& session, const QVariantMap& options);
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session, const Shortcuts& shortcuts,
                                  const QString& parentWindow, const QVariantMap& options);
    void TestPress(const QString& id);
    // org.freedesktop.portal.Session.Close, at each session's path.
    void Close();

private:
    void log(const QString& line);
    QDBusObjectPath answer(const QVariantMap& options, uint response, const QVariantMap& results);
    // The shortcuts as kglobalaccel keeps them: each with the key it got.
    Shortcuts registered(const Shortcuts& shortcuts) const;
    QVariantMap described(const QString& component) const;

    QString m_backend;
    QString m_taken;
    QFile m_log;
    int m_requests = 0;
    QHash<QString, QString> m_sessions; // open session path -> component
    QHash<QString, Shortcuts> m_components;
};
