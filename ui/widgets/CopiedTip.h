#pragma once

#include <QLabel>
#include <QMetaObject>
#include <QTimer>
#include <vector>

class QAbstractItemModel;
class QRect;

// "コピーしました" for a moment at a place on the screen. Not a QToolTip:
// that one goes at the next mouse release, which ends the very double-click
// that copied. It takes no focus and no input (a click goes through to the
// list under it), and goes by itself.
class CopiedTip : public QLabel
{
public:
    explicit CopiedTip(QWidget* parent);

    // On the middle of a row (global coordinates), at its right end so that
    // it names the row; where the face reaches under that place (faceRight,
    // global), beside the row instead, out of the face's way.
    void showBeside(const QRect& globalRow, int faceRight, int msecs);
    // Gone as soon as the rows of model change: it would name another face.
    void hideWhenChanged(const QAbstractItemModel* model);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void stopFollowing();

    QTimer m_hide;
    std::vector<QMetaObject::Connection> m_following;
};
