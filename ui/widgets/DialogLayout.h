#pragma once

#include <QWidget>

class QLabel;

// Places controls at their design positions in pixels, as the forms were
// laid out for 96 pixels per inch.
class DialogLayout
{
public:
    template<typename Control>
    static Control* place(QWidget* parent, const char* name, int left, int top, int width, int height)
    {
        auto* control = new Control(parent);
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(left, top, width, height);
        return control;
    }

    // A frame drawn around a group of controls.
    static QWidget* bevel(QWidget* parent, int left, int top, int width, int height);

    // A label whose width follows its text.
    static QLabel* label(QWidget* parent, const char* name, int left, int top, const QString& text);
};
