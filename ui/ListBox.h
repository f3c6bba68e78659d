#pragma once

#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

// A list box in the manner the windows expect: each entry keeps the bytes it
// came from beside the text it shows, Click is raised once for each change
// the user makes with the mouse or the keys (never for one the program makes),
// and a right-button press leaves the selection alone.
class TListBox : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int BytesRole = Qt::UserRole;

    explicit TListBox(QWidget* parent = nullptr);

    int count() const { return QListWidget::count(); }
    std::string bytesAt(int row) const;
    void addBytes(const std::string& bytes);
    void insertBytes(int row, const std::string& bytes);
    void replaceBytes(int row, const std::string& bytes);
    void clearItems();
    void deleteItem(int row);
    void moveItem(int from, int to);

    // Single selection: the selected row, or -1. Extended selection: the
    // current row (the reading with the focus), or -1 for an empty list.
    int itemIndex() const;
    // Single selection: selects that row and no other; a row outside the list
    // changes nothing. Extended selection: makes that row current.
    void setItemIndex(int row);
    bool isSelected(int row) const;
    void setSelected(int row, bool selected);

    // The row whose rectangle holds the point, or -1.
    int itemAtPos(const QPoint& pos) const;
    QRect itemRect(int row) const;

    // Fills an extended-selection list sorted by the user's locale, letter
    // case ignored, ties broken by the bytes; one pass, updates suspended.
    void fillSorted(const std::vector<std::string>& entries);

    // Where the press that may start a drag happened, and with which keys.
    QPoint pressPos() const { return m_pressPos; }

signals:
    void Click();
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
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
    QListWidgetItem* makeItem(const std::string& bytes) const;

    QPoint m_pressPos;
};
