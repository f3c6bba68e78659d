/*
 * Answers KRunner's calls by passing them to DesktopSearchService: Match turns its results into
 * KRunnerMatch values, and Run hands the id of the chosen one back. The structures cross D-Bus
 * only once RegisterKRunnerTypes has run. The service is held by reference and must outlive this
 * object.
 */
#include "ui/platform/KRunnerRunner.h"

#include "ui/platform/DesktopSearchService.h"
#include "ui/platform/GnomeSearchProvider.h"

namespace {

// Plasma's QueryMatch::PossibleMatch: listed with other runners' matches,
// ordered among ours by relevance.
constexpr int kPossibleMatch = 30;

} // namespace

KRunnerRunner::KRunnerRunner(DesktopSearchService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
}

QList<KRunnerAction> KRunnerRunner::Actions()
{
    return {};
}

QList<KRunnerMatch> KRunnerRunner::Match(const QString& query)
{
    const std::vector<DesktopResult> results = m_service.find(query, DesktopSearchService::KRunnerRows);
    QList<KRunnerMatch> matches;
    // Three results get relevance 1.0, 0.75 and 0.5: dividing by size + 1 keeps the last one above
    // zero, and the casts avoid integer division.
    for (std::size_t i = 0; i < results.size(); ++i) {
        const DesktopResult& result = results[i];
        KRunnerMatch match;
        match.id = QString::fromStdString(result.id);
        match.text = QString::fromStdString(result.text);
        match.iconName = QStringLiteral("nikoriba");
        match.type = kPossibleMatch;
        // The search's own order, kept by KRunner.
        match.relevance = 1.0 - static_cast<double>(i) / static_cast<double>(results.size() + 1);
        match.properties.insert(
            QStringLiteral("subtext"),
            GnomeSearchProvider::description(QString::fromStdString(result.found.face.yomiText),
                                             QString::fromStdString(result.bunrui)));
        matches.append(match);
    }
    return matches;
}

// The action id is ignored, as Actions offers none.
void KRunnerRunner::Run(const QString& matchId, const QString& /*actionId*/)
{
    m_service.activate(matchId);
}

QVariantMap KRunnerRunner::Config()
{
    return {};
}

void KRunnerRunner::Teardown() {}
