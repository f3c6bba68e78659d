/*
 * Shows rows of text with their original bytes, turns user input into Click signals and runs drags
 * between lists. The mouse and key handlers run Qt's own handling inside raiseClickIfChanged,
 * which compares the state before and after; setItemIndex and setSelected bypass it. A press arms
 * a drag, a long enough move starts it, and a release without one may end as a click. On the
 * receiving side, entry, moves, drop and scroll steps put their question to dragOverHandler, while
 * m_dragPos and m_dragSource keep the hover between events. Focus rectangles are toggled and
 * painted over the rows.
 */
#include "ui/widgets/ListBox.h"

#include "core/collection/SortedReadings.h"
#include "core/settings/WindowLayout.h"
#include "ui/base/SjisCodec.h"
#include "ui/widgets/ItemHeightDelegate.h"
#include "ui/widgets/ListBoxModel.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace {
// At the program's 12-pixel font; rows grow and shrink with the font.
constexpr int kItemHeight = 12;
// Auto-scroll during a drag: a step every interval, one row more per step
// after every few steps, up to a page.
constexpr int kAutoScrollInterval = 50;
// With steps of 50 ms, the scroll gains one row per step every quarter of a second.
constexpr int kTicksPerSpeedUp = 5;
} // namespace

TListBox::TListBox(QWidget* parent)
    : QListView(parent)
    , m_rows(new ListBoxModel(this))
    , m_rowHeight(new ItemHeightDelegate(kItemHeight, this))
{
    // setModel also creates the selection model the other methods use. Model and delegate are
    // children of the list and are deleted with it.
    setModel(m_rows);
    setItemDelegate(m_rowHeight);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_autoScroll.setInterval(kAutoScrollInterval);
    connect(&m_autoScroll, &QTimer::timeout, this, &TListBox::autoScrollStep);
}

QFont TListBox::fontOfPixelSize(int pixels)
{
    if (pixels == WindowLayout::DefaultFontSize)
        return QFont(); // resolves nothing: the widget inherits again
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

void TListBox::setFontPixelSize(int pixels)
{
    setFont(fontOfPixelSize(pixels));
    // Multiplying before the integer division keeps sizes between whole multiples of the default;
    // at the default itself the result is exactly kItemHeight.
    m_rowHeight->setHeight(kItemHeight * pixels / WindowLayout::DefaultFontSize);
    // Uniform rows keep the size measured before until laid out again.
    doItemsLayout();
}

int TListBox::count() const
{
    return m_rows->count();
}

int TListBox::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

std::string TListBox::bytesAt(int row) const
{
    return m_rows->bytesAt(row);
}

QString TListBox::text(int row) const
{
    return m_rows->textAt(row);
}

void TListBox::addBytes(const std::string& bytes)
{
    m_rows->append({SjisCodec::decode(bytes), bytes});
}

void TListBox::addUtf8Bytes(const std::string& bytes)
{
    m_rows->append({QString::fromStdString(bytes), bytes});
}

void TListBox::clearItems()
{
    // The selection goes first, while its indexes still name rows of the model; clear() drops the
    // current row as well.
    selectionModel()->clear();
    m_rows->clear();
}

void TListBox::setEntries(const std::vector<std::string>& entries)
{
    std::vector<ListBoxModel::Entry> rows;
    rows.reserve(entries.size());
    for (const std::string& bytes : entries)
        rows.push_back({SjisCodec::decode(bytes), bytes});
    selectionModel()->clear();
    m_rows->setEntries(std::move(rows));
    clearFocusRects(); // the list is drawn anew
}

std::vector<int> TListBox::selectedRowList() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Selected ranges come in the order they were made, not by row, and deleteRows needs its rows
    // ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TListBox::deleteRows(const std::vector<int>& rows)
{
    // From the last run up, so the rows before it keep their numbers; each
    // run is one removal, which leaves the current row where taking it out
    // in place does.
    for (std::size_t end = rows.size(); end > 0;) {
        // For rows 1, 2, 3, 7, 8 the first pass finds the run 7-8 and removes two rows from 7, the
        // second removes three from 1. A row listed twice would count as two runs and take out its
        // neighbour too, so the rows must be distinct.
        std::size_t start = end - 1;
        while (start > 0 && rows[start - 1] == rows[start] - 1)
            --start;
        m_rows->removeRows(rows[start], static_cast<int>(end - start));
        end = start;
    }
}

int TListBox::itemIndex() const
{
    // Several rows may be selected here, so the row with the focus answers; it need not be
    // selected itself.
    if (selectionMode() == QAbstractItemView::ExtendedSelection)
        return count() == 0 ? -1 : currentRow();
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TListBox::setItemIndex(int row)
{
    if (row < 0 || row >= count())
        return;
    // NoUpdate moves the focus and leaves the selected rows as they are.
    if (selectionMode() == QAbstractItemView::ExtendedSelection)
        selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
    else
        selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

bool TListBox::isSelected(int row) const
{
    return selectionModel()->isSelected(model()->index(row, 0));
}

void TListBox::setSelected(int row, bool selected)
{
    if (selectionMode() == QAbstractItemView::NoSelection)
        return;
    QItemSelectionModel::SelectionFlags command = QItemSelectionModel::Deselect;
    // In a single-selection list the new row must replace the old one; otherwise it joins those
    // selected already.
    if (selected)
        command = selectionMode() == QAbstractItemView::SingleSelection ? QItemSelectionModel::ClearAndSelect
                                                                        : QItemSelectionModel::Select;
    selectionModel()->select(model()->index(row, 0), command);
}

int TListBox::itemAtPos(const QPoint& pos) const
{
    // After a drag the pointer may be outside the list, where no row counts as hit.
    if (!viewport()->rect().contains(pos))
        return -1;
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

QRect TListBox::itemRect(int row) const
{
    return visualRect(model()->index(row, 0));
}

void TListBox::scrollToRow(int row)
{
    scrollTo(model()->index(row, 0));
}

void TListBox::fillSorted(const std::vector<std::string>& entries)
{
    // The default locale's name, such as ja_JP, decides the sort order.
    showReadings(std::make_shared<const SortedReadings>(entries, QLocale().name().toStdString()));
}

void TListBox::showReadings(std::shared_ptr<const SortedReadings> readings)
{
    selectionModel()->clear();
    m_rows->showReadings(std::move(readings));
}

void TListBox::setRowDescription(const QString& description)
{
    m_rows->setRowDescription(description);
}

TListBox::State TListBox::state() const
{
    State s;
    s.current = currentRow();
    // Extended selection compares the focus row and all selected rows, sorted so that the order of
    // selecting makes no difference. Otherwise the selected row alone is the state, and a focus
    // that moves without it is no change.
    if (selectionMode() == QAbstractItemView::ExtendedSelection) {
        for (const QModelIndex& index : selectionModel()->selectedRows())
            s.selected.push_back(index.row());
        std::sort(s.selected.begin(), s.selected.end());
    } else {
        s.current = itemIndex();
    }
    return s;
}

void TListBox::raiseClickIfChanged(const std::function<void()>& handle)
{
    // However many steps the handler takes, Click comes at most once, after it has finished, so
    // receivers see the final selection.
    const State before = state();
    handle();
    if (state() != before)
        emit Click();
}

void TListBox::mousePressEvent(QMouseEvent* event)
{
    // The right button opens the popup menu on the entry selected now.
    if (event->button() != Qt::LeftButton) {
        // Beside the entries itemAtPos gives -1, which setItemIndex ignores. This runs outside
        // raiseClickIfChanged, so it raises no Click.
        if (event->button() == Qt::RightButton && RightButtonSelects)
            setItemIndex(itemAtPos(event->position().toPoint()));
        event->accept();
        return;
    }
    m_pressPos = event->position().toPoint();
    m_clickPending = false;
    // The row and whether it is selected are read before Qt handles the press, which may change
    // the selection. Shift alone on a selected row still goes to Qt, to extend the range.
    const int row = itemAtPos(m_pressPos);
    const Qt::KeyboardModifiers keys = event->modifiers();
    if (selectionMode() == QAbstractItemView::ExtendedSelection && row >= 0 && isSelected(row)
        && (!(keys & Qt::ShiftModifier) || (keys & Qt::ControlModifier))) {
        // Keep the selection so that all selected readings can be dragged.
        m_dragArmed = true;
        m_clickPending = true;
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    raiseClickIfChanged([&] { QListView::mousePressEvent(event); });
    // In an extended list a press with Shift or Ctrl that reached Qt only changes the selection
    // and cannot begin a drag.
    m_dragArmed = row >= 0
                  && (selectionMode() != QAbstractItemView::ExtendedSelection
                      || !(keys & (Qt::ShiftModifier | Qt::ControlModifier)));
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragArmed = false;
    if (m_clickPending) {
        // Qt never saw this press, so its release is kept from Qt too. The click acts where the
        // button came up, not where it went down.
        m_clickPending = false;
        plainClickAt(event->position().toPoint());
        event->accept();
        return;
    }
    raiseClickIfChanged([&] { QListView::mouseReleaseEvent(event); });
}

void TListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QListView::mouseMoveEvent(event);
        return;
    }
    // Dragging across rows never sweeps a selection; it may start a drag.
    const QPoint moved = event->position().toPoint() - m_pressPos;
    // Either direction is enough: a move of (5, 0) starts the drag, one of (4, 4) does not.
    if (m_dragArmed && (std::abs(moved.x()) >= DragDistance || std::abs(moved.y()) >= DragDistance))
        startDrag();
}

void TListBox::startDrag()
{
    // exec runs its own event loop until the drag ends; with both flags cleared first, events
    // handled meanwhile find no drag or click waiting.
    m_dragArmed = false;
    m_clickPending = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData());
    const Qt::DropAction done = drag->exec(dragActions());
    endDragHover(); // in case the drag ended over this list without a leave
    // A drag that nobody took counts as a click where the pointer is now, so several selected rows
    // shrink to that one. Away from the rows nothing changes.
    if (done == Qt::IgnoreAction)
        plainClickAt(viewport()->mapFromGlobal(QCursor::pos()));
    if (endDragHandler)
        endDragHandler();
}

QMimeData* TListBox::dragData() const
{
    QMimeData* carried = dragDataHandler ? dragDataHandler() : nullptr;
    // Even with nothing to offer other programs there must be a data object, because takesDrag
    // looks for the mark in it.
    if (!carried)
        carried = new QMimeData;
    carried->setData(dragMimeType(), objectName().toUtf8());
    return carried;
}

Qt::DropActions TListBox::dragActions() const
{
    // A face taken elsewhere stays here; readings leave their category.
    return dragDataHandler ? Qt::CopyAction : Qt::MoveAction;
}

void TListBox::plainClickAt(const QPoint& pos)
{
    const int row = itemAtPos(pos);
    if (row < 0)
        return;
    // Going through raiseClickIfChanged means that a click on the one row already selected and
    // current raises nothing.
    raiseClickIfChanged([&] {
        if (selectionMode() == QAbstractItemView::ExtendedSelection)
            selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
        else
            selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    });
}

QString TListBox::dragMimeType()
{
    return QStringLiteral("application/x-nikoriba-list");
}

bool TListBox::takesDrag(const QDropEvent* event) const
{
    // The mark is tested before the handler is called, so the handler is not asked about drags
    // that lack it.
    return dragOverHandler && event->mimeData()->hasFormat(dragMimeType())
           && dragOverHandler(
               event->source(), event->position().toPoint().x(), event->position().toPoint().y());
}

void TListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (!dragOverHandler || !event->mimeData()->hasFormat(dragMimeType())) {
        event->ignore();
        return;
    }
    // Always taken on entry, or Qt would not ask about the moves that
    // follow; the drop itself is asked about again.
    takesDrag(event);
    event->acceptProposedAction();
    // The flag pairs each installation with one removal in endDragHover.
    if (!m_dragHovering) {
        m_dragHovering = true;
        // Qt's drag loop swallows wheel events; this filter sees them first.
        qApp->installEventFilter(this);
    }
    followDrag(event);
}

void TListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (takesDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
    // Refused moves are followed too, so a drag can scroll past rows that do not take it.
    if (m_dragHovering)
        followDrag(event);
}

void TListBox::dragLeaveEvent(QDragLeaveEvent* event)
{
    endDragHover();
    QListView::dragLeaveEvent(event);
}

void TListBox::dropEvent(QDropEvent* event)
{
    // The hover ends for a refused drop as well, so neither the timer nor the event filter
    // outlives it.
    endDragHover();
    if (!takesDrag(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (dragDropHandler)
        dragDropHandler(event->source(), event->position().toPoint().x(), event->position().toPoint().y());
}

void TListBox::followDrag(const QDropEvent* event)
{
    m_dragPos = event->position().toPoint();
    m_dragSource = event->source();
    // The timer is started only when idle, so moving about within an edge zone keeps the speed
    // reached; leaving the zone and coming back begins again at one row.
    if (edgeAt(m_dragPos) == 0) {
        m_autoScroll.stop();
    } else if (!m_autoScroll.isActive()) {
        m_autoScrollTicks = 0;
        m_autoScroll.start();
    }
}

void TListBox::endDragHover()
{
    m_autoScroll.stop();
    // A part of a row left over from the wheel must not count towards the next drag.
    m_wheelDelta = 0;
    m_dragSource = nullptr;
    // One drag may end here twice, by its drop and again from startDrag; the second call finds no
    // filter to remove.
    if (m_dragHovering) {
        m_dragHovering = false;
        qApp->removeEventFilter(this);
    }
}

int TListBox::edgeAt(const QPoint& pos) const
{
    const QRect area = viewport()->rect();
    if (!area.contains(pos))
        return 0;
    // In a viewport 100 pixels high, y from 0 to 11 is the top zone and 88 to 99 the bottom one,
    // as QRect::bottom() is 99.
    if (pos.y() < area.top() + kItemHeight)
        return -1;
    if (pos.y() > area.bottom() - kItemHeight)
        return 1;
    return 0;
}

void TListBox::autoScrollStep()
{
    const int page = std::max(1, verticalScrollBar()->pageStep());
    // Ticks 0 to 4 scroll one row each, 5 to 9 two, and so on up to a page.
    const int rows = std::min(1 + m_autoScrollTicks / kTicksPerSpeedUp, page);
    ++m_autoScrollTicks;
    const int edge = edgeAt(m_dragPos);
    if (edge == 0 || !scrollDuringDrag(edge * rows))
        m_autoScroll.stop();
}

bool TListBox::scrollDuringDrag(int rows)
{
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    // The scroll bar clamps the value, so an unchanged one means the end is reached;
    // autoScrollStep then stops its timer.
    bar->setValue(before + rows * bar->singleStep());
    if (bar->value() == before)
        return false;
    // A scroll redraws the list, highlight and all; then the handler is
    // asked about the row now under the pointer, which has not moved.
    clearFocusRects();
    if (dragOverHandler)
        dragOverHandler(m_dragSource.data(), m_dragPos.x(), m_dragPos.y());
    return true;
}

void TListBox::scrollByWheel(const QWheelEvent* event)
{
    // As the scroll bar takes it: a notch (120) is wheelScrollLines rows;
    // finer wheels add up to a row.
    const int rowsPerNotch = std::max(1, QApplication::wheelScrollLines());
    m_wheelDelta += event->angleDelta().y();
    // With 3 lines a notch, a delta of 120 gives 3 rows and leaves 0. Deltas of 30 give 0 rows at
    // first, then 1 at 60, where 40 is taken off and 20 kept; after four of them 3 rows have
    // scrolled, as with one notch.
    const int rows = m_wheelDelta * rowsPerNotch / 120;
    m_wheelDelta -= rows * 120 / rowsPerNotch;
    // A positive delta means the wheel turned away from the user, which scrolls up, hence the
    // minus.
    if (rows != 0)
        scrollDuringDrag(-rows);
}

bool TListBox::eventFilter(QObject* watched, QEvent* event)
{
    // Installed only while a drag hovers over this list.
    if (m_dragHovering && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (viewport()->rect().contains(viewport()->mapFromGlobal(wheel->globalPosition()).toPoint())) {
            // Returning true ends the event here, so its receiver does not handle it as well.
            scrollByWheel(wheel);
            return true;
        }
    }
    return QListView::eventFilter(watched, event);
}

void TListBox::DrawFocusRect(const QRect& rect)
{
    // An equal rectangle already in the list is taken out instead of added, so erasing needs
    // exactly the coordinates used for drawing.
    const auto found = std::find(m_focusRects.begin(), m_focusRects.end(), rect);
    if (found != m_focusRects.end())
        m_focusRects.erase(found);
    else
        m_focusRects.push_back(rect);
    viewport()->update();
}

void TListBox::clearFocusRects()
{
    m_focusRects.clear();
    // Without this, the next HideDropRect would toggle a rectangle that is already gone and so
    // draw it again.
    DropRectShown = false;
    viewport()->update();
    emit FocusRectsCleared();
}

void TListBox::ShowDropRect(int row)
{
    // Hiding comes before the range check, so a row of -1 simply removes the highlight.
    HideDropRect();
    if (row < 0 || row >= count())
        return;
    // The rectangle is stored because HideDropRect must toggle the same one, even if the row has
    // moved since.
    DropRect = itemRect(row);
    DrawFocusRect(DropRect);
    DropRectShown = true;
}

void TListBox::HideDropRect()
{
    if (!DropRectShown)
        return;
    DrawFocusRect(DropRect); // a second drawing removes it
    DropRectShown = false;
}

void TListBox::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (m_focusRects.empty())
        return;
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::Text), 1, Qt::DotLine);
    painter.setPen(pen);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height;
    // the adjustment keeps the outline inside the row.
    for (const QRect& rect : m_focusRects)
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Any Click from a changed selection comes before DblClick, so a receiver of DblClick finds
    // the row already selected.
    raiseClickIfChanged([&] { QListView::mouseDoubleClickEvent(event); });
    emit DblClick();
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    // Keys that leave the state as it was raise no Click.
    raiseClickIfChanged([&] { QListView::keyPressEvent(event); });
}

QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const
{
    // A press beside the entries keeps the selection; a single-selection list
    // never loses its selection to Ctrl+click.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    if (selectionMode() == QAbstractItemView::SingleSelection)
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return QListView::selectionCommand(index, event);
}
