/*
 * Shrinks a window to the available area, then shifts it no further than needed.
 */
#include "ui/platform/ScreenFit.h"

#include <algorithm>

QRect FitOnScreen(const QRect& window, const QRect& available)
{
    if (available.isEmpty() || available.contains(window))
        return window;
    // Limited first, so that the clamps' upper bounds never fall below their lower ones.
    const int width = std::min(window.width(), available.width());
    const int height = std::min(window.height(), available.height());
    // On 0 to 1920, a window 400 wide at 1700 moves to 1520.
    const int x = std::clamp(window.x(), available.left(), available.left() + available.width() - width);
    const int y = std::clamp(window.y(), available.top(), available.top() + available.height() - height);
    return {x, y, width, height};
}
