#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <optional>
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
// session token, across sessions: a shortcut it has keeps its key; a new one
// whose trigger is the one named taken gets none. Plasma 5.27's ListShortcuts
// describes the trigger asked for in the session that registered it, also
// when kglobalaccel gave none; FakeKGlobalAccel tells the key it has. Every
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

    // The key kglobalaccel gave the component's shortcut, empty for none;
    // nothing for a component it does not know.
    std::optional<QString> activeKey(const QString& component, const QString& id) const;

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
    struct Entry {
        QString id;
        QString description;
        QString asked;  // the preferred trigger's key
        QString active; // the key it got: empty when taken
    };
    // New shortcuts registered with kglobalaccel; those it has are kept.
    void registerNew(const QString& component, const Shortcuts& shortcuts);
    // ListShortcuts' and BindShortcuts' results; fresh: in the session
    // that registered them.
    QVariantMap described(const QString& component, bool fresh) const;

    QString m_backend;
    QString m_taken;
    QFile m_log;
    int m_requests = 0;
    QHash<QString, QString> m_sessions; // open session path -> component
    QSet<QString> m_fresh;              // sessions that registered their component
    QHash<QString, QList<Entry>> m_components;
};
