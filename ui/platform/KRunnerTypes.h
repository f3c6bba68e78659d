#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// What org.kde.krunner1 passes: a match, (sssida{sv}), and an action,
// (sss).
struct KRunnerMatch {
    QString id;
    QString text;
    QString iconName;
    int type = 0; // Plasma's QueryMatch type: 100 is an exact match, 30 a possible one
    double relevance = 0;
    QVariantMap properties;
};

struct KRunnerAction {
    QString id;
    QString text;
    QString iconName;
};

QDBusArgument& operator<<(QDBusArgument& argument, const KRunnerMatch& match);
const QDBusArgument& operator>>(const QDBusArgument& argument, KRunnerMatch& match);
QDBusArgument& operator<<(QDBusArgument& argument, const KRunnerAction& action);
const QDBusArgument& operator>>(const QDBusArgument& argument, KRunnerAction& action);

// Registers the types and their lists with Qt D-Bus; once is enough.
void RegisterKRunnerTypes();

Q_DECLARE_METATYPE(KRunnerMatch)
Q_DECLARE_METATYPE(KRunnerAction)
