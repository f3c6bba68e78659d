/*
 * A frameless label that hides when its single-shot timer runs out; showing it again moves it and
 * restarts the time.
 */
#include "ui/widgets/CopiedTip.h"

#include <QRect>

CopiedTip::CopiedTip(QWidget* parent)
    : QLabel(QStringLiteral("コピーしました"), parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(3);
    m_hide.setSingleShot(true);
    QObject::connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void CopiedTip::showBeside(const QRect& globalRow, int msecs)
{
    adjustSize();
    // Needs the size set by adjustSize(). QRect::right() is the last pixel inside: right 199 and
    // width 80 give x 120.
    move(globalRow.right() + 1 - width(), globalRow.center().y() - height() / 2);
    show();
    raise();
    m_hide.start(msecs);
}
