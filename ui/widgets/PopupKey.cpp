/*
 * Turns keyboard requests for a popup into the customContextMenuRequested signal of a list,
 * through one event filter shared by lists and fields. A watched field is looked up in m_fields to
 * find its list; a list watched directly answers for itself.
 */
#include "ui/widgets/PopupKey.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <algorithm>

namespace {

bool isShiftF10(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The modifiers must equal Shift exactly, so Ctrl+Shift+F10 does not match.
    return key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
}

// The Menu key reaches the focused widget as a context menu event of the
// keyboard (the platform sends one after the key press).
bool isMenuKey(const QEvent* event)
{
    return event->type() == QEvent::ContextMenu
           && static_cast<const QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
}

void openAtCurrent(QAbstractItemView* view)
{
    const QRect at = view->visualRect(view->currentIndex());
    // Without a current row the rectangle is invalid, and the popup is requested at the top left
    // corner.
    emit view->customContextMenuRequested(at.isValid() ? at.center() : QPoint(0, 0));
}

} // namespace

PopupKey::PopupKey(QObject* parent)
    : QObject(parent)
{
}

void PopupKey::watch(QAbstractItemView* view)
{
    view->installEventFilter(this);
}

void PopupKey::watchField(QWidget* field, QAbstractItemView* view)
{
    m_fields.push_back({field, view});
    field->installEventFilter(this);
}

QAbstractItemView* PopupKey::steeredBy(QObject* field) const
{
    const auto found = std::find_if(
        m_fields.begin(), m_fields.end(), [field](const Field& f) { return f.field == field; });
    // The QPointer turns null once the list is destroyed, so its field then counts as steering
    // nothing.
    return found == m_fields.end() ? nullptr : found->view.data();
}

bool PopupKey::eventFilter(QObject* watched, QEvent* event)
{
    if (QAbstractItemView* steered = steeredBy(watched)) {
        // Without a current row the event goes on to the field unconsumed.
        if ((isShiftF10(event) || isMenuKey(event)) && steered->currentIndex().isValid()) {
            openAtCurrent(steered);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view || !isShiftF10(event))
        return QObject::eventFilter(watched, event);
    openAtCurrent(view);
    return true;
}
