#include "ui/widgets/PopupKey.h"

#include <QAbstractItemView>
#include <QKeyEvent>

PopupKey::PopupKey(QObject* parent)
    : QObject(parent)
{
}

void PopupKey::watch(QAbstractItemView* view)
{
    view->installEventFilter(this);
}

bool PopupKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view || key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier)
        return QObject::eventFilter(watched, event);
    const QRect at = view->visualRect(view->currentIndex());
    emit view->customContextMenuRequested(at.isValid() ? at.center() : QPoint(0, 0));
    return true;
}
