#pragma once

#include <QLabel>
#include <QTimer>

class QPoint;

// "コピーしました" for a moment at a place on the screen. Not a QToolTip:
// that one goes at the next mouse release, which ends the very double-click
// that copied. It takes no focus and no clicks, and goes by itself.
class CopiedTip : public QLabel
{
public:
    explicit CopiedTip(QWidget* parent);

    void showAt(const QPoint& global, int msecs);

private:
    QTimer m_hide;
};
