#pragma once

#include "ui/widgets/ElidedTipDelegate.h"

// Gives every row of a list the same height, which the list sets to follow
// its font; a row cut short shows its whole text as a tool tip.
class ItemHeightDelegate : public ElidedTipDelegate
{
public:
    ItemHeightDelegate(int height, QObject* parent);

    int height() const { return m_height; }
    // The view lays its rows out again only when told (doItemsLayout).
    void setHeight(int height) { m_height = height; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_height;
};
