/*
 * Answers GNOME Shell's search calls by passing them to DesktopSearchService. The shell gets ids
 * from a result set call, asks GetResultMetas what to show for them, and hands one back to
 * ActivateResult. The id is the only link between these calls, as nothing is kept here. The
 * service is held by reference and must outlive this object.
 */
#include "ui/platform/GnomeSearchProvider.h"

#include "ui/platform/DesktopSearchService.h"

GnomeSearchProvider::GnomeSearchProvider(DesktopSearchService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
}

// "neko" and "animals" give "neko · animals"; an empty category leaves no dangling dot.
QString GnomeSearchProvider::description(const QString& reading, const QString& bunrui)
{
    return bunrui.isEmpty() ? reading : reading + QStringLiteral(" · ") + bunrui;
}

QStringList GnomeSearchProvider::GetInitialResultSet(const QStringList& terms)
{
    QStringList ids;
    // The shell passes the query split into words, so "ne", "ko" is searched as "ne ko". The
    // service's order is kept.
    for (const DesktopResult& result :
         m_service.find(terms.join(QLatin1Char(' ')), DesktopSearchService::GnomeRows))
        ids.append(QString::fromStdString(result.id));
    return ids;
}

QStringList GnomeSearchProvider::GetSubsearchResultSet(const QStringList& /*previousResults*/,
                                                       const QStringList& terms)
{
    return GetInitialResultSet(terms);
}

QList<QVariantMap> GnomeSearchProvider::GetResultMetas(const QStringList& identifiers)
{
    QList<QVariantMap> metas;
    for (const QString& id : identifiers) {
        const std::optional<DesktopResult> result = m_service.describe(id);
        // An id the service cannot describe is left out, so the answer may be shorter than the
        // list asked for.
        if (!result)
            continue;
        const QString face = QString::fromStdString(result->text);
        metas.append({
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), face},
            {QStringLiteral("description"),
             description(QString::fromStdString(result->found.face.yomiText),
                         QString::fromStdString(result->bunrui))},
            // The shell puts this on the clipboard itself, which holds on
            // Wayland where a program without the focus may not.
            {QStringLiteral("clipboardText"), face},
        });
    }
    return metas;
}

void GnomeSearchProvider::ActivateResult(const QString& identifier, const QStringList& /*terms*/,
                                         uint /*timestamp*/)
{
    m_service.activate(identifier);
}

void GnomeSearchProvider::LaunchSearch(const QStringList& terms, uint /*timestamp*/)
{
    m_service.launchSearch(terms.join(QLatin1Char(' ')));
}
