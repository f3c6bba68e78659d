#include "ui/base/MessageBox.h"

#include "ui/base/ScreenFit.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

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
        CentreOnScreen(this);
    }
};

// Window managers draw a caption in a bold title font, centred between
// their buttons, and elide it ("n…a") where the box is narrower; Qt makes
// room only for the caption in the program's small font and 50 pixels.
// Three buttons of some 28 pixels on each side fit the usual title bars.
constexpr int kTitleButtonsRoom = 3 * 28;
constexpr int kTitlePixelSize = 15;

} // namespace

int MessageBox::CaptionWidth(const QString& caption)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    if (QFontInfo(font).pixelSize() < kTitlePixelSize)
        font.setPixelSize(kTitlePixelSize);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + 2 * kTitleButtonsRoom;
}

int MessageBox::show(QWidget* parent, Kind kind, const QString& text, const QString& caption)
{
    if (const Handler& answer = Hook::get())
        return answer(Request{kind, text, caption});

    ScreenCentredBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(kind == Error         ? QMessageBox::Critical
                : kind == Information ? QMessageBox::Information
                                      : QMessageBox::Question);
    // The box sizes itself to its layout: a row of nothing as wide as the
    // caption needs. Setting the icon made the layout anew.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        grid->addItem(new QSpacerItem(CaptionWidth(caption) - margins.left() - margins.right(), 0),
                      grid->rowCount(),
                      0,
                      1,
                      grid->columnCount());
    }
    if (kind == Error || kind == Information) {
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return mrOk;
    }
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
