/*
 * Works out window positions, sizes and room to grow within a screen's available area.
 */
#include "ui/base/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QRect FitOnScreen(const QRect& window, const QRect& available)
{
    if (available.isEmpty() || available.contains(window))
        return window;
    const int width = std::min(window.width(), available.width());
    const int height = std::min(window.height(), available.height());
    // The size is cut first, so the upper limit never falls below the left edge: x 1800 with width
    // 400 on columns 0 to 1919 gives 1520.
    const int x = std::clamp(window.x(), available.left(), available.left() + available.width() - width);
    const int y = std::clamp(window.y(), available.top(), available.top() + available.height() - height);
    return {x, y, width, height};
}

int RoomToGrow(const QRect& frame, const QRect& available, int wanted)
{
    if (available.isEmpty())
        return wanted;
    // A frame already past the bottom gets 0; wanted must not be negative, as std::clamp needs
    // ordered limits.
    return std::clamp(available.bottom() - frame.bottom(), 0, wanted);
}

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // move() places the frame, which a shown window has around it.
        const QRect area = screen->availableGeometry();
        const QSize size = window->frameGeometry().size();
        window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}
