#pragma once

#include <QStyledItemDelegate>

// Gives every row of a list the same height, which the list sets to follow
// its font.
class ItemHeightDelegate : public QStyledItemDelegate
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
