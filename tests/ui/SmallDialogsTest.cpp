/*
 * Shows the program's small modal dialogs and its message boxes and checks what they answer, how
 * large they are and where they stand. Both kinds block their caller in an event loop of their
 * own, so a test first queues a timer that will act on the window and only then shows it. For the
 * dialogs showAndDo does both, and its result is the modal result. For message boxes
 * closeMessageBoxWhenShown polls for the active one, hands its frame back through a reference and
 * rejects it. If the window never comes, the helpers report a failure.
 */
#include "ui/base/MessageBox.h"
#include "ui/forms/BunruiNameUnit.h"
#include "ui/forms/CloseConfirmUnit.h"
#include "ui/forms/VersionUnit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Shows the dialog for real and lets the steps act on it from the event
// loop once it is up, as a person would.
int showAndDo(TModalDialog& dialog, std::function<void(TModalDialog&)> steps)
{
    // The timer fires only once ShowModal runs its event loop, so it has to be set before that
    // call. With the dialog as context, the callback is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, steps] {
        if (!QTest::qWaitForWindowExposed(&dialog)) {
            ADD_FAILURE() << "dialog not shown";
            // Without this ShowModal would never return and the whole run would hang on the failed
            // case.
            dialog.done(0);
            return;
        }
        steps(dialog);
    });
    return dialog.ShowModal();
}

void press(QWidget* widget, Qt::Key key)
{
    QTest::keyClick(widget, key);
}

// Holds a function that makes the dialog, not the dialog itself: googletest builds the parameters
// before main has created the application, and a QWidget cannot exist without one.
struct DialogCase {
    const char* name;
    friend void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }
    std::function<TModalDialog*()> make;
    QString caption;
    QSize size;
};

class SmallDialogTest : public testing::TestWithParam<DialogCase>
{};

TEST_P(SmallDialogTest, AnswersEnterEscAndCloseBox)
{
    // The same dialog is shown three times below, so this also checks that a closed one can be
    // opened again and gives a fresh answer.
    std::unique_ptr<TModalDialog> dialog(GetParam().make());
    EXPECT_EQ(dialog->windowTitle(), GetParam().caption);
    EXPECT_EQ(dialog->size(), GetParam().size);
    const bool isAbout = GetParam().caption == QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報");

    // Return goes to the widget that has the focus, where a person's key press would land, and to
    // the dialog itself if none has it.
    EXPECT_EQ(
        showAndDo(*dialog,
                  [](TModalDialog& d) { press(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Return); }),
        TModalDialog::mrOk);
    EXPECT_EQ(showAndDo(*dialog,
                        [isAbout](TModalDialog& d) {
                            // The version box has to ignore Esc, so it is closed by hand
                            // afterwards; otherwise ShowModal would go on waiting. The other
                            // dialogs have already been cancelled by the key.
                            press(&d, Qt::Key_Escape);
                            if (isAbout) {
                                EXPECT_TRUE(d.isVisible()) << "Esc closed the version box";
                                d.close();
                            }
                        }),
              TModalDialog::mrCancel);
    EXPECT_EQ(showAndDo(*dialog, [](TModalDialog& d) { d.close(); }), TModalDialog::mrCancel);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, SmallDialogTest,
    testing::Values(
        DialogCase{
            "CloseConfirm", [] { return new TCloseConfirm; }, QStringLiteral("終了確認"), QSize(205, 68)},
        DialogCase{
            "BunruiName", [] { return new TBunruiNameDlg; }, QStringLiteral("分類追加"), QSize(224, 97)},
        DialogCase{"AboutBox", [] { return new TAboutBox; }, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), QSize(276, 163)}),
    [](const testing::TestParamInfo<DialogCase>& test) { return std::string(test.param.name); });

TEST(SmallDialogs, CancelButtonsAnswerCancel)
{
    TCloseConfirm confirm;
    EXPECT_EQ(showAndDo(confirm, [&](TModalDialog&) { confirm.CancelBtn->click(); }), TModalDialog::mrCancel);
    TBunruiNameDlg name;
    EXPECT_EQ(showAndDo(name, [&](TModalDialog&) { name.CancelBtn->click(); }), TModalDialog::mrCancel);
}

TEST(SmallDialogs, NameFieldKeepsItsTextAndTakesFocus)
{
    TBunruiNameDlg dialog;
    // The dialog is shown twice: the text typed before Return in the first showing must still be
    // there in the second.
    EXPECT_EQ(showAndDo(dialog,
                        [&](TModalDialog&) {
                            EXPECT_EQ(QApplication::focusWidget(), dialog.BunruiName);
                            // Names may be Japanese, which is typed through an input method, so
                            // the field must accept one.
                            EXPECT_TRUE(dialog.BunruiName->testAttribute(Qt::WA_InputMethodEnabled));
                            QTest::keyClicks(dialog.BunruiName, QStringLiteral("abc"));
                            press(dialog.BunruiName, Qt::Key_Return);
                        }),
              TModalDialog::mrOk);
    EXPECT_EQ(showAndDo(dialog,
                        [&](TModalDialog&) {
                            EXPECT_EQ(dialog.BunruiName->text(), QStringLiteral("abc"));
                            press(dialog.BunruiName, Qt::Key_Escape);
                        }),
              TModalDialog::mrCancel);
}

// Waits for the message box from the event loop, notes where it stands and
// closes it.
void closeMessageBoxWhenShown(QRect& seen, int triesLeft = 200)
{
    // Looks every 10 ms and sets a new timer for each further look: with 200 tries left that is
    // 201 looks, about two seconds, before it gives up. The caller's rectangle must live until
    // then.
    QTimer::singleShot(10, [&seen, triesLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (triesLeft > 0)
                closeMessageBoxWhenShown(seen, triesLeft - 1);
            else
                ADD_FAILURE() << "no message box shown";
            return;
        }
        // The frame is read while the box is still up; reject then ends the loop that the test is
        // blocked in.
        seen = box->frameGeometry();
        box->reject();
    });
}

TEST(MessageBoxes, CentredOnTheScreenNotOnTheOwner)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // The owner sits in the screen's top left corner, so a box centred on it would stand clearly
    // away from the screen's centre.
    owner.setGeometry(area.left() + 10, area.top() + 10, 200, 120);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    for (const MessageBox::Kind kind :
         {MessageBox::Error, MessageBox::Confirmation, MessageBox::Information}) {
        QRect seen;
        closeMessageBoxWhenShown(seen);
        MessageBox::show(&owner, kind, QStringLiteral("ファイルが見つかりません"), QStringLiteral("ｴﾗｰ"));
        // The rectangle starts out null and so invalid, and stays that way if no box was found.
        ASSERT_TRUE(seen.isValid()) << "kind " << kind;
        // For example, a 200 by 100 box on an 800 by 600 area at 0,0 has its centre point at
        // 399,299 and its corner at 299,249.
        EXPECT_EQ(seen.topLeft(), area.center() - QPoint(seen.width() / 2, seen.height() / 2))
            << "kind " << kind << ": the box stands at " << seen.x() << "," << seen.y();
    }
}

// A title bar centres its caption, in a bold font larger than the
// program's, between buttons on both sides; a short message must not make
// the box so narrow that the caption is cut ("n…a").
TEST(MessageBoxes, WideEnoughForTheWholeCaption)
{
    QFont title = QApplication::font();
    title.setPixelSize(15);
    title.setBold(true);
    for (const QString& caption : {QStringLiteral("nikoriba"),
                                   QStringLiteral("情報"),
                                   QStringLiteral("a caption longer than any short message")}) {
        for (const MessageBox::Kind kind :
             {MessageBox::Error, MessageBox::Confirmation, MessageBox::Information}) {
            QRect seen;
            closeMessageBoxWhenShown(seen);
            MessageBox::show(nullptr, kind, QStringLiteral("I/O ｴﾗｰ (28)"), caption);
            ASSERT_TRUE(seen.isValid()) << "kind " << kind;
            // The caption is centred, so the room for buttons counts on both sides: 72 pixels
            // each, 144 in all, on top of the caption's width.
            EXPECT_GE(seen.width(), QFontMetrics(title).horizontalAdvance(caption) + 2 * 3 * 24)
                << caption.toStdString() << ", kind " << kind;
        }
    }
}

// A message wider than its caption gives the box Qt would make anyway.
TEST(MessageBoxes, LongMessagesKeepTheirWidth)
{
    const QString text = QStringLiteral("/home/user/とても長い名前のフォルダー/その中の辞書ファイル.txt "
                                        "に書き込めません。\nディスクがいっぱいです.");
    QRect plain;
    closeMessageBoxWhenShown(plain);
    // Built by hand with the same text, caption, icon and button, as the measure for the program's
    // own box.
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("nikoriba"));
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Critical);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    QRect ours;
    closeMessageBoxWhenShown(ours);
    MessageBox::show(nullptr, MessageBox::Error, text, QStringLiteral("nikoriba"));
    ASSERT_TRUE(plain.isValid() && ours.isValid());
    EXPECT_EQ(ours.size(), plain.size());
}

TEST(SmallDialogs, VersionBoxShowsPictureAndTexts)
{
    TAboutBox about;
    EXPECT_EQ(about.ProgramIcon->pixmap().size(), QSize(70, 70));
    EXPECT_EQ(about.ProductName->text(), QStringLiteral("ニコリバ"));
    EXPECT_EQ(about.Version->text(), QStringLiteral("Version 1.00"));
    EXPECT_FALSE(about.Copyright->text().isEmpty());
    TCloseConfirm confirm;
    EXPECT_TRUE(confirm.findChild<QLabel*>(QStringLiteral("Label1"))->text()
                == QStringLiteral("ニコリバを終了しますか？"));
}

} // namespace
