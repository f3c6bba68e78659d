/*
 * Builds the two kinds of decoration for forms with fixed pixel positions: sunken frames and
 * captions sized to their text.
 */
#include "ui/widgets/DialogLayout.h"

#include <QFrame>
#include <QLabel>

QWidget* DialogLayout::bevel(QWidget* parent, int left, int top, int width, int height)
{
    auto* frame = place<QFrame>(parent, "Bevel1", left, top, width, height);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    // Goes beneath its siblings, so it does not cover controls that were created before it.
    frame->lower();
    return frame;
}

QLabel* DialogLayout::label(QWidget* parent, const char* name, int left, int top, const QString& text)
{
    auto* caption = new QLabel(text, parent);
    caption->setObjectName(QString::fromLatin1(name));
    caption->adjustSize();
    caption->move(left, top);
    return caption;
}
