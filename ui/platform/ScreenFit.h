#pragma once

#include <QRect>

// A window's place on a screen: where it is when it fits in the screen's
// available area, else moved onto it, and made smaller where it is larger.
QRect FitOnScreen(const QRect& window, const QRect& available);
