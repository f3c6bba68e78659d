#pragma once

#include <QObject>

class QAbstractItemView;

// Shift+F10 on a list opens its popup at its current row, as the Menu key
// does.
class PopupKey : public QObject
{
public:
    explicit PopupKey(QObject* parent);

    void watch(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
