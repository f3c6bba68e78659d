#pragma once

#include "core/kaofile/Face.h"

#include <QObject>
#include <functional>
#include <optional>

class LiveCollection;
class QAction;
class QMenu;
class QPoint;
class QWidget;
class TFindBar;
class TListBox;

// The popups of the face list and of the find bar's results, which share
// their one item: add the face to the favourites, or take it out.
class FavoritePopups : public QObject
{
    Q_OBJECT

public:
    // selectedKao gives the face list's selected face, if any.
    FavoritePopups(LiveCollection& collection, TListBox* kaoList, TFindBar* bar,
                   std::function<std::optional<Face>()> selectedKao, QWidget* parent);

    QMenu* KaoPopup;
    QMenu* ResultPopup;
    QAction* FavoriteBtn;

    // The popup on the face list's selected face, or on the bar's current
    // result (pos in the list's viewport).
    void KaoLBContextPopup(const QPoint& pos);
    void ResultLVContextPopup(const QPoint& pos);
    void FavoriteBtnClick();

signals:
    // A face was added to the favourites or taken out.
    void changed();

private:
    // Opens popup at pos (in view's viewport) for the face, FavoriteBtn
    // saying whether it adds the face or takes it out.
    void showPopup(QMenu* popup, QWidget* view, const QPoint& pos, Face face);

    LiveCollection& m_collection;
    TListBox* m_kaoList;
    TFindBar* m_bar;
    std::function<std::optional<Face>()> m_selectedKao;
    // The face the popup was opened for, and whether it was a favourite then.
    Face m_popupFace;
    bool m_popupFaceListed = false;
};
