#pragma once

#include <QLabel>
#include <QTimer>

class QRect;

// "コピーしました" for a moment at a place on the screen. Not a QToolTip:
// that one goes at the next mouse release, which ends the very double-click
// that copied. It takes no focus and no clicks, and goes by itself.
class CopiedTip : public QLabel
{
public:
    explicit CopiedTip(QWidget* parent);

    // At the right end of a row (global coordinates), on its middle, so that
    // it names the row and leaves the face at its start in sight.
    void showBeside(const QRect& globalRow, int msecs);

private:
    QTimer m_hide;
};
