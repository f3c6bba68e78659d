#include "ui/forms/main/WindowLayoutSync.h"

#include "core/settings/Settings.h"
#include "core/settings/WindowLayout.h"
#include "ui/base/ScreenFit.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

WindowLayoutSync::WindowLayoutSync(QMainWindow* window, QSplitter* splitter, std::vector<TListBox*> lists,
                                   TFindBar* bar, QWidget* barPanel)
    : QObject(window)
    , m_window(window)
    , m_splitter(splitter)
    , m_lists(std::move(lists))
    , m_bar(bar)
    , m_barPanel(barPanel)
    , m_fontPixelSize(WindowLayout::DefaultFontSize)
{
    buildZoom();
}

bool WindowLayoutSync::fullWindow() const
{
    return m_window->isMaximized() || m_window->isFullScreen();
}

void WindowLayoutSync::restore(const WindowLayout& layout)
{
    if (layout.rect) {
        m_window->move(layout.rect->x, layout.rect->y);
        m_window->resize(layout.rect->width, layout.rect->height);
    } else {
        m_window->move(292, 208);
        m_window->resize(415, 231 + m_window->menuBar()->sizeHint().height());
    }
    // A scaled or small screen may not hold the window where it belongs,
    // nor one left on a screen that is gone.
    if (const QScreen* shown = m_window->screen()) {
        const QRect fitted = FitOnScreen(m_window->geometry(), shown->availableGeometry());
        if (fitted != m_window->geometry())
            m_window->setGeometry(fitted);
    }
    if (layout.columnWidths)
        m_splitter->setSizes(
            {(*layout.columnWidths)[0], (*layout.columnWidths)[1], (*layout.columnWidths)[2]});
    else
        m_splitter->setSizes({128, 137, 142});
    setFontPixelSize(layout.fontSize.value_or(WindowLayout::DefaultFontSize));
    m_findBarToRestore = layout.findBarOpen.value_or(false);
}

void WindowLayoutSync::save()
{
    WindowLayout layout;
    // A maximised window keeps the place it had before; the bar's own room
    // comes again when the bar opens at the next start.
    if (!fullWindow())
        layout.rect = WindowLayout::Rect{
            m_window->x(), m_window->y(), m_window->width(), m_window->height() - m_barHeight};
    const QList<int> columns = m_splitter->sizes();
    if (columns.size() == 3)
        layout.columnWidths = WindowLayout::Columns{columns[0], columns[1], columns[2]};
    layout.findBarOpen = !m_bar->isHidden();
    layout.fontSize = m_fontPixelSize;
    // The next start opens as the store last held it.
    RememberWindowLayout(layout);
}

bool WindowLayoutSync::takeFindBarToRestore()
{
    return std::exchange(m_findBarToRestore, false);
}

void WindowLayoutSync::makeRoomForBar()
{
    if (fullWindow())
        return;
    // Never past the screen's bottom edge, where the bar would be out of
    // sight: the room the window cannot grow by comes from the lists, down
    // to their minimum, and then from the bar, down to its own. Only a
    // window too short for both grows past the edge.
    const int spacing = m_barPanel->layout()->spacing();
    const int wanted = m_bar->sizeHint().height() + spacing;
    const int spare = std::max(0, m_splitter->height() - m_splitter->minimumHeight());
    const int needed = std::max(0, m_bar->minimumSizeHint().height() + spacing - spare);
    const QScreen* shown = m_window->screen();
    const int room
        = shown ? RoomToGrow(m_window->frameGeometry(), shown->availableGeometry(), wanted) : wanted;
    m_barHeight = std::clamp(room, std::min(needed, wanted), wanted);
    if (m_barHeight > 0)
        m_window->resize(m_window->width(), m_window->height() + m_barHeight);
}

void WindowLayoutSync::giveBackBarRoom()
{
    if (m_barHeight > 0 && !fullWindow()) {
        // The hidden bar's minimum height is no longer the window's.
        m_barPanel->layout()->activate();
        m_window->layout()->activate();
        m_window->resize(m_window->width(), m_window->height() - m_barHeight);
    }
    m_barHeight = 0;
}

void WindowLayoutSync::buildZoom()
{
    const auto addShortcut = [this](const QList<QKeySequence>& keys, std::function<void()> act) {
        auto* shortcut = new QShortcut(m_window);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, act);
        // A keyboard may report Ctrl+Shift+= as Ctrl++ too: two of our own
        // keys, one action.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, act);
    };
    // The keypad's + - 0 match these as well (Qt drops the keypad
    // modifier when nothing asks for it).
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_Plus),
                 QKeySequence(Qt::CTRL | Qt::Key_Equal),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)},
                [this] { zoomBy(1); });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { zoomBy(-1); });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_0)},
                [this] { setFontPixelSize(WindowLayout::DefaultFontSize); });
    for (TListBox* list : m_lists)
        list->viewport()->installEventFilter(this);
    m_bar->ResultLV->viewport()->installEventFilter(this);
}

void WindowLayoutSync::zoomBy(int steps)
{
    constexpr int kStep = 2;
    setFontPixelSize(
        std::clamp(m_fontPixelSize + steps * kStep, WindowLayout::MinFontSize, WindowLayout::MaxFontSize));
}

void WindowLayoutSync::setFontPixelSize(int pixels)
{
    m_fontPixelSize = std::clamp(pixels, WindowLayout::MinFontSize, WindowLayout::MaxFontSize);
    for (TListBox* list : m_lists)
        list->setFontPixelSize(m_fontPixelSize);
    QTreeView* results = m_bar->ResultLV;
    results->setFont(TListBox::fontOfPixelSize(m_fontPixelSize));
    // The face and reading columns fit their rows, as the bar fits them.
    for (int column = 0; column < 2; ++column)
        results->resizeColumnToContents(column);
}

bool WindowLayoutSync::zoomByWheel(const QWheelEvent* wheel)
{
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return false;
    // A notch is 120; finer wheels add up to one.
    m_zoomWheelDelta += wheel->angleDelta().y();
    const int steps = m_zoomWheelDelta / 120;
    m_zoomWheelDelta -= steps * 120;
    if (steps != 0)
        zoomBy(steps);
    return true;
}

bool WindowLayoutSync::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && zoomByWheel(static_cast<QWheelEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}
