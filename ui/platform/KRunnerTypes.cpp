/*
 * Streams the KRunner structures to and from D-Bus. A D-Bus structure carries no field names, so
 * both operators of a type must keep the same order and field types, which also make up its
 * signature. RegisterKRunnerTypes has to run before any of these types is sent or received.
 */
#include "ui/platform/KRunnerTypes.h"

#include <QDBusMetaType>

QDBusArgument& operator<<(QDBusArgument& argument, const KRunnerMatch& match)
{
    argument.beginStructure();
    argument << match.id << match.text << match.iconName << match.type << match.relevance << match.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, KRunnerMatch& match)
{
    argument.beginStructure();
    argument >> match.id >> match.text >> match.iconName >> match.type >> match.relevance >> match.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const KRunnerAction& action)
{
    argument.beginStructure();
    argument << action.id << action.text << action.iconName;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, KRunnerAction& action)
{
    argument.beginStructure();
    argument >> action.id >> action.text >> action.iconName;
    argument.endStructure();
    return argument;
}

void RegisterKRunnerTypes()
{
    // Qt derives the D-Bus signature by streaming a default value through the operators above.
    qDBusRegisterMetaType<KRunnerMatch>();
    qDBusRegisterMetaType<QList<KRunnerMatch>>();
    qDBusRegisterMetaType<KRunnerAction>();
    qDBusRegisterMetaType<QList<KRunnerAction>>();
    // Not a KRunner type: GnomeSearchProvider::GetResultMetas returns this list.
    qDBusRegisterMetaType<QList<QVariantMap>>();
}
