/*
 * Takes a row's width from Qt's own measure but replaces the height with the one set.
 */
#include "ui/widgets/ItemHeightDelegate.h"

ItemHeightDelegate::ItemHeightDelegate(int height, QObject* parent)
    : ElidedTipDelegate(parent)
    , m_height(height)
{
}

QSize ItemHeightDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_height);
}
