#pragma once

#include <QStyledItemDelegate>

// A row whose text is cut short ("…") shows its whole text as a tool tip;
// any other row leaves the tool tip to the view (a list's hint).
class ElidedTipDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Whether the text at index is cut in the space option gives it.
    bool isElided(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
