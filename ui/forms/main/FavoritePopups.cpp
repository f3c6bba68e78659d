/*
 * Gives the face list and the find bar's results a popup whose one item adds a face to the
 * favourites or removes it. Both context menu handlers end in showPopup, which keeps the face and
 * whether it was listed. FavoriteBtnClick acts on that pair, so showPopup has to run first.
 */
#include "ui/forms/main/FavoritePopups.h"

#include "core/collection/LiveCollection.h"
#include "ui/base/Guarded.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"

#include <QMenu>
#include <QTreeView>

FavoritePopups::FavoritePopups(LiveCollection& collection, TListBox* kaoList, TFindBar* bar,
                               std::function<std::optional<Face>()> selectedKao, QWidget* parent)
    : QObject(parent)
    , m_collection(collection)
    , m_kaoList(kaoList)
    , m_bar(bar)
    , m_selectedKao(std::move(selectedKao))
{
    KaoPopup = new QMenu(parent);
    ResultPopup = new QMenu(parent);
    FavoriteBtn = new QAction(QStringLiteral("お気に入りに追加(&A)"), parent);
    // Both menus hold the same action, so one connection and one change of text serve them both.
    KaoPopup->addAction(FavoriteBtn);
    ResultPopup->addAction(FavoriteBtn);
    connectGuarded(FavoriteBtn, &QAction::triggered, this, [this] { FavoriteBtnClick(); });
    // A face is picked where it is pointed at: its selection starts nothing.
    m_kaoList->RightButtonSelects = true;
    m_kaoList->setContextMenuPolicy(Qt::CustomContextMenu);
    connectGuarded(m_kaoList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        KaoLBContextPopup(pos);
    });
    QTreeView* results = m_bar->ResultLV;
    results->setContextMenuPolicy(Qt::CustomContextMenu);
    connectGuarded(results, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ResultLVContextPopup(pos);
    });
}

void FavoritePopups::KaoLBContextPopup(const QPoint& pos)
{
    if (std::optional<Face> face = m_selectedKao())
        showPopup(KaoPopup, m_kaoList->viewport(), pos, std::move(*face));
}

void FavoritePopups::ResultLVContextPopup(const QPoint& pos)
{
    // The face is copied into showPopup's parameter, so refilling the results while the menu is
    // open does not touch it.
    if (const FindResultModel::Row* row = m_bar->result(m_bar->currentResult()))
        showPopup(ResultPopup, m_bar->ResultLV->viewport(), pos, row->face);
}

void FavoritePopups::showPopup(QMenu* popup, QWidget* view, const QPoint& pos, Face face)
{
    // The item does what it said when the popup opened, whatever another
    // copy of the program does meanwhile.
    m_popupFaceListed = m_collection.Favorites().Contains(face);
    m_popupFace = std::move(face);
    FavoriteBtn->setText(m_popupFaceListed ? QStringLiteral("お気に入りから外す(&A)")
                                           : QStringLiteral("お気に入りに追加(&A)"));
    // exec runs its own event loop and the click can arrive inside it, so the face, the flag and
    // the text must be set before.
    popup->exec(view->mapToGlobal(pos));
}

void FavoritePopups::FavoriteBtnClick()
{
    if (m_popupFaceListed)
        m_collection.Favorites().Remove(m_popupFace);
    else
        m_collection.Favorites().Add(m_popupFace);
    // Not reached when Add or Remove throws, so nobody is told of a change that failed.
    emit changed();
}
