#pragma once

#include "ui/widgets/FindResultModel.h"

#include <QObject>
#include <memory>

class FaceCopy;
class FaceSearch;
class LiveCollection;
class TFindBar;

// What the find bar shows: the faces a query finds, or with no query the
// favourite and recent faces; a result copied on Enter or a double-click.
class FindBarController : public QObject
{
    Q_OBJECT

public:
    // More results than this are of no use to someone still typing.
    static constexpr std::size_t FindLimit = 500;
    // How far past the limit the faces left out are counted.
    static constexpr std::size_t MoreCountCap = 10000;

    FindBarController(TFindBar* bar, LiveCollection& collection, FaceCopy& copy, QObject* parent);
    ~FindBarController() override;

    // Opens the bar with an empty query, searching the files as they are
    // now: it lists the favourite and recent faces.
    void open();
    // A second start brought the window forward: an open bar starts a new
    // query, as Ctrl+F does; a closed one stays closed.
    void summoned();
    // Empties the recent faces.
    void clearRecent();
    // The favourites changed: a bar without a query shows them anew.
    void favoritesChanged();
    // The settings name other files: an open bar searches those.
    void filesChanged();

    // The bar's own events.
    void queryChanged(const QString& query);
    void resultActivated(int row);
    void resultClicked(int row);
    void closed();

signals:
    // Before the bar is shown: it is about to take room in the window.
    void opening();
    // The bar was closed and let go of its room.
    void closedBar();
    // A click on a result filed under a category: the lists are to show it.
    void showInLists(const FindResultModel::Row& row);

private:
    TFindBar* m_bar;
    LiveCollection& m_collection;
    FaceCopy& m_copy;
    // Made when the bar opens, so it searches the files as they are.
    std::unique_ptr<FaceSearch> m_finder;
};
