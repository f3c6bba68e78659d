// Working by keyboard alone: copying from the face list, the menu bar and
// the category popup.
#include "tests/ui/FormsFixture.h"
#include "ui/forms/BunruiMakeUnit.h"
#include "ui/forms/FileConfigUnit.h"
#include "ui/forms/Forms.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/ListBox.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <map>

namespace {

// One category with one reading: both faces are listed as soon as the window is shown, with no
// click needed.
const std::string kBunrui = "[Sections]\r\nA=\r\n\r\n[A]\r\nかお=\r\n";
const std::string kKao = "かお\t(・∀・)\tn\r\nかお\t(´ー｀)\tn\r\n";

class KeyboardTest : public FormsFixture
{
protected:
    // What the clipboard holds, every form.
    static std::map<QString, QByteArray> clipboard()
    {
        // The bytes are copied out because the QMimeData belongs to the clipboard and does not
        // outlast its next change. In a map the order of the formats does not matter, while a
        // missing one still makes a difference.
        std::map<QString, QByteArray> forms;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        for (const QString& format : data->formats())
            forms[format] = data->data(format);
        return forms;
    }
};

TEST_F(KeyboardTest, EnterSpaceAndCtrlCCopyAsADoubleClickDoes)
{
    start(kBunrui, kKao);
    doubleClick(MainForm->KaoLB, 1);
    const auto byMouse = clipboard();
    // Without this check, equal maps below could mean that mouse and keys copy the same wrong
    // thing.
    ASSERT_EQ(byMouse.at(QStringLiteral("text/plain;charset=Shift_JIS")).toStdString(), sjis("(´ー｀)"));

    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Return and the keypad's Enter are two different keys in Qt, so both are tried.
    for (const Press press : {Press{Qt::Key_Return, Qt::NoModifier},
                              Press{Qt::Key_Enter, Qt::KeypadModifier},
                              Press{Qt::Key_Space, Qt::NoModifier},
                              Press{Qt::Key_C, Qt::ControlModifier}}) {
        // Overwritten before each key: one that copies nothing leaves "other" and cannot pass on
        // the result of the key before it.
        QGuiApplication::clipboard()->setText(QStringLiteral("other"));
        MainForm->KaoLB->setFocus();
        QTest::keyClick(MainForm->KaoLB, press.key, press.modifiers);
        EXPECT_EQ(clipboard(), byMouse) << press.key;
    }
}

TEST_F(KeyboardTest, F10OpensTheFirstMenuAndShiftF10TheCategoryPopup)
{
    start(kBunrui, kKao);
    QTest::keyClick(MainForm->BunruiLB, Qt::Key_F10);
    EXPECT_EQ(MainForm->menuBar()->activeAction(), MainForm->ConfigMenu->menuAction());
    // Sent twice so that neither an open menu nor an active menu bar takes the keys of the second
    // half.
    QTest::keyClick(MainForm->menuBar(), Qt::Key_Escape);
    QTest::keyClick(MainForm->menuBar(), Qt::Key_Escape);

    bool shown = false;
    // Queued before the key is pressed, because the open popup can hold up the keyClick below. The
    // timer then runs while the popup is open, notes that it is visible and closes it.
    QTimer::singleShot(0, MainForm, [&shown] {
        shown = MainForm->BunruiPopup->isVisible();
        MainForm->BunruiPopup->close();
    });
    MainForm->BunruiLB->setFocus();
    QTest::keyClick(MainForm->BunruiLB, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(shown);
}

} // namespace

namespace {

// Until a file is chosen in it, each chooser opens in the folder of the path
// it is for, else at home.
TEST_F(KeyboardTest, FileChoosersStartInTheFolderOfThePathTheyAreFor)
{
    start(kBunrui, kKao);
    std::vector<std::string> folders;
    // Returning false leaves the chooser with no file chosen, so each start folder comes from the
    // path alone and not from an earlier choice.
    TFileDialog::setTestHandler([&folders](TFileDialog& dialog) {
        folders.push_back(dialog.startFolder().toStdString());
        return false;
    });
    answerDialog([this](TModalDialog&) {
        FileConfigDlg->KaoEdt->setText(QString::fromStdString(kaoPath));
        FileConfigDlg->KaoRef->click();
        // This folder does not exist, so the second chooser has to fall back to the home folder.
        FileConfigDlg->KaoEdt->setText(QStringLiteral("/no/such/folder/k.txt"));
        FileConfigDlg->KaoRef->click();
        return TModalDialog::mrCancel;
    });
    MainForm->N1->trigger();
    answerDialog([](TModalDialog&) {
        OKBottomDlg->OKBtn->click(); // the new file goes beside the one in use
        return TModalDialog::mrCancel;
    });
    MainForm->N6->trigger();
    // TearDown resets only the dialog and message box handlers, and this one refers to the local
    // folders.
    TFileDialog::setTestHandler({});
    EXPECT_EQ(folders, (std::vector<std::string>{dir.path(), QDir::homePath().toStdString(), dir.path()}));
}

} // namespace
