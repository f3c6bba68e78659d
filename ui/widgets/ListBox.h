#pragma once

#include <QFont>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A list box in the manner the windows expect: each entry keeps the bytes it
// came from beside the text it shows, Click is raised once for each change
// the user makes with the mouse or the keys (never for one the program makes),
// and a right-button press leaves the selection alone. Its rows are a
// ListBoxModel: the reading list shows the collection's sorted readings
// without a copy of each.
class ItemHeightDelegate;
class ListBoxModel;
class QMimeData;
class SortedReadings;

class TListBox : public QListView
{
    Q_OBJECT

public:
    static constexpr int BytesRole = Qt::UserRole;

    explicit TListBox(QWidget* parent = nullptr);

    int count() const;
    std::string bytesAt(int row) const;
    // The text the row shows.
    QString text(int row) const;
    // Shift_JIS bytes.
    void addBytes(const std::string& bytes);
    // UTF-8 bytes; those that do not decode show as U+FFFD.
    void addUtf8Bytes(const std::string& bytes);
    void clearItems();
    // Replaces every entry, in the order given; nothing is selected after.
    void setEntries(const std::vector<std::string>& entries);
    // The selected rows, ascending.
    std::vector<int> selectedRowList() const;
    // Removes the rows (ascending), a run of neighbours at a time.
    void deleteRows(const std::vector<int>& rows);

    // Single selection: the selected row, or -1. Extended selection: the
    // current row (the reading with the focus), or -1 for an empty list.
    int itemIndex() const;
    // Single selection: selects that row and no other; a row outside the list
    // changes nothing. Extended selection: makes that row current.
    void setItemIndex(int row);
    bool isSelected(int row) const;
    void setSelected(int row, bool selected);

    // The rows' font in pixels, each row as high as the font; at
    // WindowLayout::DefaultFontSize the list takes the program's font and
    // its first row height again.
    void setFontPixelSize(int pixels);
    // The program's font at that size, or the program's font itself at
    // the default size (a widget given it follows the program's font).
    static QFont fontOfPixelSize(int pixels);

    // The row whose rectangle holds the point, or -1.
    int itemAtPos(const QPoint& pos) const;
    QRect itemRect(int row) const;

    void scrollToRow(int row);

    // Fills an extended-selection list sorted by the user's locale, letter
    // case ignored, ties broken by the bytes (SortedReadings); nothing is
    // selected after.
    void fillSorted(const std::vector<std::string>& entries);
    // Shows readings sorted already, as they are, without a copy; nothing
    // is selected after.
    void showReadings(std::shared_ptr<const SortedReadings> readings);

    // What a screen reader says of every row after its text: for readings,
    // the category they are filed in; for faces, their reading and category.
    void setRowDescription(const QString& description);

    // Drag and drop. Every list starts drags; a list takes drops only when
    // it has a drag-over handler, which says whether a drop at (x, y) from the
    // source list is taken. The end-of-drag handler runs after every drag
    // from this list, with or without a drop.
    // A drag held within a row of the top or bottom edge scrolls the list,
    // faster the longer it stays; the wheel scrolls it too. Each scroll is a
    // redraw (see clearFocusRects), after which the drag-over handler is
    // asked again about the pointer's place.
    static constexpr int DragDistance = 5;
    static QString dragMimeType();
    std::function<bool(QObject* source, int x, int y)> dragOverHandler;
    std::function<void(QObject* source, int x, int y)> dragDropHandler;
    std::function<void()> endDragHandler;
    // What a drag from this list offers other programs (a face, as text;
    // nullptr: nothing). A list with this handler drags a copy; without it,
    // a drag carries the list's own mark alone, as a move.
    std::function<QMimeData*()> dragDataHandler;
    // What a drag starting now carries: the handler's data and the mark,
    // which names this list. The caller owns it.
    QMimeData* dragData() const;
    Qt::DropActions dragActions() const;

    // The drop highlight: a dotted focus rectangle that, like an inverting
    // one, is removed by drawing it a second time or by a redraw.
    void DrawFocusRect(const QRect& rect);
    // Every redraw takes the rectangles away here, and says so with
    // FocusRectsCleared.
    void clearFocusRects();
    const std::vector<QRect>& focusRects() const { return m_focusRects; }

    // Where a drop would go: the rectangle last drawn as the highlight, and
    // whether it is on screen now (false again after any redraw). Change
    // them through ShowDropRect and HideDropRect.
    QRect DropRect;
    bool DropRectShown = false;
    // Moves the highlight to the row (the one marked before is cleared).
    void ShowDropRect(int row);
    void HideDropRect();

    // A click without Shift or Ctrl at a point of the list.
    void plainClickAt(const QPoint& pos);

    // The right button makes the row under it current first, so that the
    // popup it opens is about that row. Off: the popup is about the entry
    // selected already, as the category list's is.
    bool RightButtonSelects = false;

signals:
    void Click();
    void DblClick();
    void FocusRectsCleared();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

    struct State {
        int current = -1;
        std::vector<int> selected;
        bool operator==(const State&) const = default;
    };
    State state() const;
    // Runs a base event handler and raises Click when it changed the state.
    void raiseClickIfChanged(const std::function<void()>& handle);

private:
    int currentRow() const;
    void startDrag();
    bool takesDrag(const QDropEvent* event) const;
    // A drag over this list: where it is, and scrolling while it stays.
    void followDrag(const QDropEvent* event);
    void endDragHover();
    // -1 in the top edge zone, 1 in the bottom one, else 0.
    int edgeAt(const QPoint& pos) const;
    void autoScrollStep();
    void scrollByWheel(const QWheelEvent* event);
    // Scrolls by rows during a drag; false when the list could not move.
    bool scrollDuringDrag(int rows);

    ListBoxModel* m_rows;
    ItemHeightDelegate* m_rowHeight;
    QPoint m_pressPos;
    bool m_dragArmed = false;
    // A press on a selected reading waits for the release to act as a click.
    bool m_clickPending = false;
    std::vector<QRect> m_focusRects;

    bool m_dragHovering = false;
    QPoint m_dragPos;
    QPointer<QObject> m_dragSource;
    QTimer m_autoScroll;
    int m_autoScrollTicks = 0;
    int m_wheelDelta = 0;
};
