#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QStringList>

class FakeGlobalShortcutsPortal;

// kglobalaccel beside the stand-in portal (org.kde.kglobalaccel,
// /kglobalaccel): what it knows of a component and the keys it gave.
class FakeKGlobalAccel : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KGlobalAccel")

public:
    explicit FakeKGlobalAccel(const FakeGlobalShortcutsPortal& portal);

public slots:
    QDBusObjectPath getComponent(const QString& componentUnique);
    // actionId: component, action, and their friendly names. The active
    // keys: one, 0 for a key refused.
    QList<int> shortcut(const QStringList& actionId);

private:
    const FakeGlobalShortcutsPortal& m_portal;
};
