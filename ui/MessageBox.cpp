/*
 * Shows a modal message box and returns the answer, or passes the request to a test handler, if
 * one is set, without opening a window.
 */
#include "ui/MessageBox.h"

#include <QPushButton>

MessageBox::Handler& MessageBox::testHandler()
{
    // Made at first use and empty until set, so show opens real boxes by default.
    static Handler handler;
    return handler;
}

void MessageBox::setTestHandler(Handler handler)
{
    testHandler() = std::move(handler);
}

int MessageBox::show(QWidget* parent, Kind kind, const QString& text, const QString& caption)
{
    if (testHandler())
        return testHandler()(Request{kind, text, caption});

    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    // Names from the files appear in the text, and anything like markup in them must show as it
    // is.
    box.setTextFormat(Qt::PlainText);
    if (kind == Error) {
        box.setIcon(QMessageBox::Critical);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return mrOk;
    }
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Escape counts as no.
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == yes)
        return mrYes;
    if (box.clickedButton() == no)
        return mrNo;
    return mrCancel;
}
