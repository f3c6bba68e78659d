#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class DesktopSearchService;

// org.gnome.Shell.SearchProvider2: the faces for what was typed in the
// overview, each shown as the face over "reading · category".
class GnomeSearchProvider : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")

public:
    GnomeSearchProvider(DesktopSearchService& service, QObject* parent);

    // "reading · category", or the reading alone where it is filed nowhere.
    static QString description(const QString& reading, const QString& bunrui);

public slots:
    QStringList GetInitialResultSet(const QStringList& terms);
    // The terms are searched afresh: a face of the previous results may
    // rank differently for the longer query.
    QStringList GetSubsearchResultSet(const QStringList& previousResults, const QStringList& terms);
    QList<QVariantMap> GetResultMetas(const QStringList& identifiers);
    void ActivateResult(const QString& identifier, const QStringList& terms, uint timestamp);
    void LaunchSearch(const QStringList& terms, uint timestamp);

private:
    DesktopSearchService& m_service;
};
