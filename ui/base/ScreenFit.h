#pragma once

#include <QRect>

class QWidget;

// A window's place on a screen: where it is when it fits in the screen's
// available area, else moved onto it, and made smaller where it is larger.
QRect FitOnScreen(const QRect& window, const QRect& available);

// How much taller a window can grow, up to wanted, with its frame staying
// above the bottom of the screen's available area: none when it reaches it
// already. It grows downwards, where it is not moved (Wayland moves no
// window).
int RoomToGrow(const QRect& frame, const QRect& available, int wanted);

// Moves a window to the middle of the screen's free area, whatever its
// owner: where the program's dialogs and message boxes appear.
void CentreOnScreen(QWidget* window);
