#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class QAbstractItemView;
class QWidget;

// Shift+F10 on a list opens its popup at its current row, as the Menu key
// does. A field that steers a list (the find bar's) opens the list's popup
// the same way.
class PopupKey : public QObject
{
public:
    explicit PopupKey(QObject* parent);

    void watch(QAbstractItemView* view);
    // Shift+F10 and the Menu key in field open view's popup at its current
    // row; with no current row the field keeps its own menu.
    void watchField(QWidget* field, QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Field {
        QWidget* field;
        QPointer<QAbstractItemView> view;
    };
    // The list a field steers, or nullptr.
    QAbstractItemView* steeredBy(QObject* field) const;

    std::vector<Field> m_fields;
};
