/*
 * Shows a small borderless label near a list row and hides it again after a time or on a model
 * change. Each showing sizes, places and raises the label, then starts the timer. Following a
 * model is a separate call whose connections last until the label is hidden.
 */
#include "ui/widgets/CopiedTip.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

CopiedTip::CopiedTip(QWidget* parent)
    : QLabel(QStringLiteral("コピーしました"), parent,
             Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput)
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

void CopiedTip::showBeside(const QRect& globalRow, int faceRight, int msecs)
{
    adjustSize();
    const int top = globalRow.center().y() - height() / 2;
    // QRect::right() is the last pixel inside: a row ending at 299 and a tip 80 wide give left
    // 220, covering 220 to 299. A faceRight of 220 or more moves it to 300.
    int left = globalRow.right() + 1 - width();
    if (left <= faceRight) {
        // Past the row's end, over the list's edge; where the screen ends
        // there, before the row's start.
        left = globalRow.right() + 1;
        const QScreen* screen = QGuiApplication::screenAt(globalRow.center());
        if (screen && left + width() > screen->availableGeometry().right() + 1)
            left = globalRow.left() - width();
    }
    move(left, top);
    show();
    raise();
    // Starting a running timer restarts it, so a second showing gets its full time.
    m_hide.start(msecs);
}

void CopiedTip::hideWhenChanged(const QAbstractItemModel* model)
{
    // Drops the earlier connections first, so repeated calls neither pile up nor keep an old
    // model.
    stopFollowing();
    const auto hideNow = [this] { hide(); };
    m_following = {
        connect(model, &QAbstractItemModel::modelReset, this, hideNow),
        connect(model, &QAbstractItemModel::layoutChanged, this, hideNow),
        connect(model, &QAbstractItemModel::rowsInserted, this, hideNow),
        connect(model, &QAbstractItemModel::rowsRemoved, this, hideNow),
        connect(model, &QAbstractItemModel::dataChanged, this, hideNow),
    };
}

void CopiedTip::stopFollowing()
{
    for (const QMetaObject::Connection& connection : m_following)
        disconnect(connection);
    m_following.clear();
}

void CopiedTip::hideEvent(QHideEvent* event)
{
    // Timer and model changes both end here, so no connection or timeout outlives the showing.
    stopFollowing();
    m_hide.stop();
    QLabel::hideEvent(event);
}
