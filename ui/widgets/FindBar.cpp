/*
 * Lays out a search field above a result list and turns typing, keys and clicks into signals for
 * the owner, which does the searching. The owner hands rows back through showFound or showRecent;
 * both fill the model and end in resultsChanged, which selects the first row and fits the columns.
 * An event filter on field and list lets the arrow keys move the selection while the focus stays
 * in the field. Signals carry row numbers, to be looked up with result() before the rows are
 * replaced.
 */
#include "ui/widgets/FindBar.h"

#include "ui/widgets/ElidedTipDelegate.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

TFindBar::TFindBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);

    FindEdt = new QLineEdit(this);
    FindEdt->setObjectName(QStringLiteral("FindEdt"));
    FindEdt->setPlaceholderText(QStringLiteral("読みか顔文字で検索（Esc で閉じる）"));
    FindEdt->setClearButtonEnabled(true);
    FindEdt->setAccessibleName(QStringLiteral("検索"));
    layout->addWidget(FindEdt);

    ResultLV = new QTreeView(this);
    ResultLV->setObjectName(QStringLiteral("ResultLV"));
    ResultLV->setModel(&m_results);
    ResultLV->setRootIsDecorated(false);
    ResultLV->setUniformRowHeights(true);
    ResultLV->setAllColumnsShowFocus(true);
    ResultLV->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultLV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultLV->header()->setStretchLastSection(true);
    ResultLV->setItemDelegate(new ElidedTipDelegate(ResultLV));
    ResultLV->setMinimumHeight(120);
    ResultLV->setAccessibleName(QStringLiteral("検索結果"));
    // A result dragged out drops into other programs as text.
    ResultLV->setDragDropMode(QAbstractItemView::DragOnly);
    ResultLV->setDefaultDropAction(Qt::CopyAction);
    layout->addWidget(ResultLV);

    // Both children send their events through eventFilter first, so Esc and Enter work the same in
    // the field and in the list.
    FindEdt->installEventFilter(this);
    ResultLV->installEventFilter(this);
    // textChanged carries committed text only: what the input method is
    // still composing is not part of the field's text.
    connect(FindEdt, &QLineEdit::textChanged, this, &TFindBar::QueryChanged);
    connect(ResultLV, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        emit ResultActivated(index.row());
    });
    connect(ResultLV, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        emit ResultClicked(index.row());
    });
    // A long face would push the reading and the category out of sight.
    connect(ResultLV->header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == 0)
            capFaceColumn();
    });
    // Stays hidden until open(), even when the parent is shown.
    hide();
}

void TFindBar::showFound(std::vector<FoundKao> found, std::size_t more, bool moreCapped)
{
    // Painting stays off until the end of resultsChanged, so the new rows never appear with the
    // old column widths.
    ResultLV->setUpdatesEnabled(false);
    m_results.setFound(std::move(found), more, moreCapped);
    resultsChanged();
}

void TFindBar::showRecent(const std::vector<Face>& favorites, const std::vector<Face>& faces,
                          const BunruiOfYomi& bunruis)
{
    ResultLV->setUpdatesEnabled(false);
    m_results.setRecent(favorites, faces, bunruis);
    resultsChanged();
}

void TFindBar::resultsChanged()
{
    // The model reset has dropped the old selection. With no results nothing is selected and
    // currentResult() gives -1.
    if (m_results.resultCount() > 0)
        selectResult(0);
    for (int column = 0; column < 2; ++column)
        ResultLV->resizeColumnToContents(column);
    capFaceColumn();
    // Across the columns, after the fit: the count is no face.
    if (!m_results.moreText().isEmpty())
        ResultLV->setFirstColumnSpanned(m_results.resultCount(), QModelIndex(), true);
    ResultLV->setUpdatesEnabled(true);
}

int TFindBar::faceColumnLimit() const
{
    // A bar 401 wide allows 200; the lower bound keeps the column at least one pixel wide before
    // the bar has a size.
    return std::max(1, width() / 2);
}

void TFindBar::capFaceColumn()
{
    // Resizing emits sectionResized, which calls this again; the width is then at the limit, so
    // the second call does nothing.
    if (ResultLV->header()->sectionSize(0) > faceColumnLimit())
        ResultLV->header()->resizeSection(0, faceColumnLimit());
}

void TFindBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    capFaceColumn();
}

const FindResultModel::Row* TFindBar::result(int row) const
{
    return m_results.row(row);
}

int TFindBar::currentResult() const
{
    const QModelIndex current = ResultLV->currentIndex();
    // The current index can remain without being selected, so both are checked before a row counts
    // as chosen.
    return current.isValid() && ResultLV->selectionModel()->isRowSelected(current.row()) ? current.row() : -1;
}

void TFindBar::selectResult(int row)
{
    ResultLV->selectionModel()->setCurrentIndex(
        m_results.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFindBar::open()
{
    if (!isVisible()) {
        QWidget* focused = QApplication::focusWidget();
        // Taken only when the bar is about to appear: opening it again while it is visible must
        // not replace the place to return to. A focus inside the bar is not kept, since closing
        // hides it.
        m_focusBefore = focused && focused != this && !isAncestorOf(focused) ? focused : nullptr;
        show();
    }
    // Each opening starts a new query: an empty field lists the favourite
    // and recent faces, and Enter copies the last one again. The opener
    // shows what the empty field lists.
    {
        // Without the blocker, clearing a field that has text would emit QueryChanged and start a
        // search for the empty text.
        const QSignalBlocker quiet(FindEdt);
        FindEdt->clear();
    }
    FindEdt->setFocus(Qt::ShortcutFocusReason);
}

void TFindBar::moveResult(int step)
{
    const int count = m_results.resultCount();
    if (count == 0)
        return;
    // With nothing selected the row is -1, so Down gives 0, and Up gives -2, held at 0. With 12
    // results, Page Down from row 5 asks for 15 and stops at 11. The row that counts the left-out
    // results is beyond the range.
    const int row = std::clamp(currentResult() + step, 0, count - 1);
    selectResult(row);
    ResultLV->scrollTo(m_results.index(row, 0));
}

void TFindBar::closeBar()
{
    const QPointer<QWidget> back = m_focusBefore;
    // Hiding a focused widget lets Qt move the focus on, so the old focus is restored only
    // afterwards. Closed comes last, when its receivers find the bar hidden and the results empty.
    hide();
    m_results.clear();
    if (back)
        back->setFocus(Qt::OtherFocusReason);
    emit Closed();
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == FindEdt
        && (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        // A face dragged from our own lists and let go here does nothing, as
        // over the lists; text from other programs, or moved within the
        // field, is the field's.
        const QObject* source = static_cast<QDropEvent*>(event)->source();
        // The source is null for a drag from another program. Returning true keeps the event from
        // the field, which would otherwise take the text.
        if (source && source != FindEdt) {
            event->ignore();
            return true;
        }
    }
    if (type != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        closeBar();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is consumed even without a selected result, so it goes no further than the bar.
        if (currentResult() >= 0)
            emit ResultActivated(currentResult());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // In the list these keys are left to the view's own navigation.
        if (watched != FindEdt)
            break;
        moveResult(key->key() == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (watched != FindEdt)
            break;
        moveResult(key->key() == Qt::Key_PageUp ? -10 : 10);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
