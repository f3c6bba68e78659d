#pragma once

#include "ui/platform/KRunnerTypes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class DesktopSearchService;

// org.kde.krunner1: the faces for what was typed in KRunner (Alt+Space),
// the reading and category beneath each.
class KRunnerRunner : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.krunner1")

public:
    KRunnerRunner(DesktopSearchService& service, QObject* parent);

public slots:
    QList<KRunnerAction> Actions();
    QList<KRunnerMatch> Match(const QString& query);
    void Run(const QString& matchId, const QString& actionId);
    // Plasma 6 asks for these; nothing to set up or let go.
    QVariantMap Config();
    void Teardown();

private:
    DesktopSearchService& m_service;
};
