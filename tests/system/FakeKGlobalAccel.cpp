#include "tests/system/FakeKGlobalAccel.h"

#include "tests/system/FakeGlobalShortcutsPortal.h"

FakeKGlobalAccel::FakeKGlobalAccel(const FakeGlobalShortcutsPortal& portal)
    : m_portal(portal)
{
}

QDBusObjectPath FakeKGlobalAccel::getComponent(const QString& componentUnique)
{
    if (!m_portal.activeKey(componentUnique, QString())) {
        sendErrorReply(QStringLiteral("org.kde.kglobalaccel.NoSuchComponent"), componentUnique);
        return {};
    }
    return QDBusObjectPath(QStringLiteral("/component/") + componentUnique);
}

QList<int> FakeKGlobalAccel::shortcut(const QStringList& actionId)
{
    if (actionId.size() < 2)
        return {};
    const auto key = m_portal.activeKey(actionId[0], actionId[1]);
    if (!key)
        return {};
    // As kglobalaccel does: a refused key is 0. The code of a key given does
    // not matter here, only that there is one.
    return {key->isEmpty() ? 0 : 1};
}
