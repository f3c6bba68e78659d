#pragma once

#include <QObject>
#include <vector>

class QMainWindow;
struct WindowLayout;
class QSplitter;
class QWheelEvent;
class QWidget;
class TFindBar;
class TListBox;

// The main window's own look as the user leaves it: its place and size,
// the columns, whether the find bar is open, and the lists' font size
// (the zoom: Ctrl+wheel, Ctrl++, Ctrl+- and Ctrl+0). Put back at start,
// stored when a close is accepted (ProgramSettings::windowLayout).
class WindowLayoutSync : public QObject
{
public:
    // bar sits under the lists in barPanel's layout.
    WindowLayoutSync(QMainWindow* window, QSplitter* splitter, std::vector<TListBox*> lists, TFindBar* bar,
                     QWidget* barPanel);

    // The window as the settings keep it, fitted onto its screen.
    void restore(const WindowLayout& layout);
    // Best effort: a store that cannot be written is no reason to keep the
    // window open or to stop the user with a box about it.
    void save();

    // Whether the window was left with the find bar open; true once.
    bool takeFindBarToRestore();

    // The find bar takes room of its own instead of squeezing the lists,
    // and gives it back when it closes.
    void makeRoomForBar();
    void giveBackBarRoom();

    // The lists' and the find results' font, in pixels, and the rows with
    // it (WindowLayout's range).
    int fontPixelSize() const { return m_fontPixelSize; }
    void setFontPixelSize(int pixels);
    // Steps of two pixels, up or down, kept in the range.
    void zoomBy(int steps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildZoom();
    // A Ctrl+wheel over a list: zooms, and the list does not scroll.
    bool zoomByWheel(const QWheelEvent* wheel);
    bool fullWindow() const;

    QMainWindow* m_window;
    QSplitter* m_splitter;
    std::vector<TListBox*> m_lists;
    TFindBar* m_bar;
    QWidget* m_barPanel;
    int m_fontPixelSize;
    int m_zoomWheelDelta = 0;
    int m_barHeight = 0;
    bool m_findBarToRestore = false;
};
