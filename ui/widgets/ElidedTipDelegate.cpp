/*
 * Decides at tool tip time whether a row's text fits the room the style gives it, and shows the
 * whole text when it does not. The measuring repeats the style's own geometry, so it must follow
 * the way the row is painted.
 */
#include "ui/widgets/ElidedTipDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>

bool ElidedTipDelegate::isElided(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    // Fills in the index's text and font, which the measuring below needs.
    initStyleOption(&item, index);
    if (item.text.isEmpty())
        return false;
    const QWidget* widget = item.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The text's room as the style draws it: its rectangle less a margin
    // each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    // A rectangle 100 wide with margin 3 leaves 94: a text 94 wide fits, one of 95 counts as cut.
    return item.fontMetrics.horizontalAdvance(item.text) > text.width() - 2 * margin;
}

bool ElidedTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() || !isElided(option, index))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // A face is shown as it is, never read as markup.
    const QString shown
        = Qt::mightBeRichText(text)
              ? QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped())
              : text;
    // The tip goes when the mouse leaves option.rect.
    QToolTip::showText(event->globalPos(), shown, view->viewport(), option.rect);
    return true;
}
