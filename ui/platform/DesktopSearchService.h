#pragma once

#include "core/search/DesktopSearch.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class GnomeSearchProvider;
class KRunnerRunner;

// The program's own service on the session bus: GNOME Shell's search
// provider and a KRunner runner, both over the one DesktopSearch. It also
// tells when no request came for a while, so that a start by the bus alone
// can end.
class DesktopSearchService : public QObject
{
    Q_OBJECT

public:
    static inline const QString BusName = QStringLiteral("jp.kirinoha.nikoriba");
    static inline const QString ProviderPath = QStringLiteral("/jp/kirinoha/nikoriba/SearchProvider");
    static inline const QString RunnerPath = QStringLiteral("/runner");
    // The overview shows a few rows per provider; KRunner a few more.
    static constexpr std::size_t GnomeRows = 8;
    static constexpr std::size_t KRunnerRows = 10;
    // Without a request for this long a start by the bus ends.
    static constexpr int DefaultIdleMs = 60000;

    // What a pick does: copy, as a copy in the window does; and the search
    // handed to the window's find bar.
    struct Actions {
        std::function<void(const Face& face)> copy;
        std::function<void(const QString& query)> launchSearch;
    };

    DesktopSearchService(DesktopSearch& search, Actions actions, QObject* parent = nullptr);
    // Gives the name back: the bus starts a copy of its own at the next
    // search.
    ~DesktopSearchService() override;

    // Serves both objects on the session bus and takes the name; false when
    // the bus cannot be had or another process owns the name.
    bool serve();
    // Whether a process owns the name on the session bus now.
    static bool nameOwned();

    // idle() after ms without a request, counted from now; NIKORIBA_IDLE_QUIT_MS
    // sets another time.
    void watchIdle(int ms);
    static int idleMs();

    // For the two front ends: each call counts as a request. A search the
    // files do not allow (a face file gone) finds nothing.
    std::vector<DesktopResult> find(const QString& query, std::size_t limit);
    // The face of an id as the last answer has it, else as the files do.
    std::optional<DesktopResult> describe(const QString& id);
    // Copies the face of the id; an unknown id does nothing.
    void activate(const QString& id);
    void launchSearch(const QString& query);

signals:
    void idle();

private:
    void heard();

    DesktopSearch& m_search;
    Actions m_actions;
    GnomeSearchProvider* m_provider;
    KRunnerRunner* m_runner;
    QTimer m_idle{this};
    bool m_serving = false;
};
