#include "ui/widgets/MessageBox.h"

#include "ui/widgets/DialogLayout.h"

#include <QPushButton>

namespace {

// QDialog centres a box on its owner as it is shown; the program's dialogs
// stand in the middle of the screen, and so do its message boxes.
class ScreenCentredBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // sizes the box and places it on the owner
        DialogLayout::centreOnScreen(this);
    }
};

} // namespace

int MessageBox::show(QWidget* parent, Kind kind, const QString& text, const QString& caption)
{
    if (const Handler& answer = Hook::get())
        return answer(Request{kind, text, caption});

    ScreenCentredBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    if (kind == Error || kind == Information) {
        box.setIcon(kind == Error ? QMessageBox::Critical : QMessageBox::Information);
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
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == yes)
        return mrYes;
    if (box.clickedButton() == no)
        return mrNo;
    return mrCancel;
}
