/*
 * Fills the find bar with search results for a query, or with the favourite and recent faces when
 * there is none. open makes the search, queryChanged chooses between the two views, and closed
 * lets the search go. Activating a result copies its face, while a click is passed on through
 * showInLists.
 */
#include "ui/forms/main/FindBarController.h"

#include "core/collection/LiveCollection.h"
#include "core/search/FaceSearch.h"
#include "ui/base/Guarded.h"
#include "ui/forms/main/FaceCopy.h"
#include "ui/widgets/FindBar.h"

#include <QLineEdit>
#include <QTreeView>

FindBarController::FindBarController(TFindBar* bar, LiveCollection& collection, FaceCopy& copy,
                                     QObject* parent)
    : QObject(parent)
    , m_bar(bar)
    , m_collection(collection)
    , m_copy(copy)
{
    connectGuarded(
        m_bar, &TFindBar::QueryChanged, this, [this](const QString& query) { queryChanged(query); });
    connectGuarded(m_bar, &TFindBar::ResultActivated, this, [this](int row) { resultActivated(row); });
    connectGuarded(m_bar, &TFindBar::ResultClicked, this, [this](int row) { resultClicked(row); });
    connectGuarded(m_bar, &TFindBar::Closed, this, [this] { closed(); });
}

FindBarController::~FindBarController() = default;

void FindBarController::open()
{
    if (!m_bar->isVisible()) {
        // Frees the old search first; the assignment alone would build the new one while the old
        // still lived.
        m_finder.reset();
        m_finder = std::make_unique<FaceSearch>(m_collection);
        emit opening();
    }
    m_bar->open();
    queryChanged(m_bar->FindEdt->text());
}

void FindBarController::summoned()
{
    if (m_bar->isVisible())
        open();
}

void FindBarController::clearRecent()
{
    m_collection.Recent().Clear();
    // The view without a query shows recent faces too, so the same refresh serves here.
    favoritesChanged();
}

void FindBarController::favoritesChanged()
{
    // With a query typed the bar holds search results, which are left as they are.
    if (m_bar->isVisible() && m_bar->FindEdt->text().isEmpty())
        queryChanged(QString());
}

void FindBarController::filesChanged()
{
    if (!m_bar->isVisible())
        return;
    // Here the new search is built before the old one goes, so if building it throws, the old one
    // stays in place.
    m_finder = std::make_unique<FaceSearch>(m_collection);
    queryChanged(m_bar->FindEdt->text());
}

void FindBarController::queryChanged(const QString& query)
{
    // Without a finder even a typed query gets the recent view, as there is nothing to search
    // with.
    if (query.isEmpty() || !m_finder)
        m_bar->showRecent(
            m_collection.Favorites().Load(), m_collection.Recent().Load(), *m_collection.Bunruis());
    else {
        FaceSearch::Counted found = m_finder->FindCounted(query.toStdString(), FindLimit, MoreCountCap);
        m_bar->showFound(std::move(found.found), found.more, found.moreCapped);
    }
}

void FindBarController::resultActivated(int row)
{
    if (const FindResultModel::Row* found = m_bar->result(row))
        m_copy.copy(found->face, m_bar->ResultLV, row);
}

void FindBarController::resultClicked(int row)
{
    const FindResultModel::Row* found = m_bar->result(row);
    if (!found || found->bunrui.empty())
        return; // filed nowhere: the lists have no place for it
    // A copy: the lists' chain may fill the bar again.
    const FindResultModel::Row shown = *found;
    emit showInLists(shown);
}

void FindBarController::closed()
{
    // The finder was made from the collection, so it goes before the collection releases its
    // search. The signal comes last, when both are done.
    m_finder.reset();
    m_collection.ReleaseSearch();
    emit closedBar();
}
