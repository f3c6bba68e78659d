/*
 * Drives two dialogs, the file settings and the making of a new category file, and checks what
 * they leave in the setting variables, the settings file, the main window's lists and the files on
 * disk. File choosers are answered from a queue filled by choose() and cancelChooser(), and a copy
 * of each request is kept in opened. press() queues an edit and a button click for the dialog
 * itself. Answers have to be queued before the action is triggered, because the dialog runs inside
 * the trigger.
 */
#include "core/ini/IniFile.h"
#include "core/settings/Settings.h"
#include "tests/support/Utf16File.h"
#include "tests/ui/FormsFixture.h"
#include "ui/forms/BunruiMakeUnit.h"
#include "ui/forms/FileConfigUnit.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/FormatHint.h"
#include "ui/widgets/ListBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <ostream>
#include <sys/stat.h>

namespace {

using Strings = std::vector<std::string>;

class FileDialogsTest : public FormsFixture
{
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        configFile = dir.file("config/Kirinoha.conf");
        // The request is copied into opened before it is answered, so opened shows what the dialog
        // asked for, not what was chosen. A chooser with no answer queued fails the test and
        // counts as cancelled instead of waiting for a user.
        TFileDialog::setTestHandler([this](TFileDialog& dialog) {
            opened.push_back(dialog);
            if (chooser.empty()) {
                ADD_FAILURE() << "unexpected file dialog";
                return false;
            }
            // Taken off the queue before it runs, so a chooser opened in the meantime would get
            // the next answer.
            auto choose = std::move(chooser.front());
            chooser.pop_front();
            return choose(dialog);
        });
    }
    void TearDown() override
    {
        // The handler points to this fixture, so it has to be removed before the fixture goes.
        TFileDialog::setTestHandler({});
        EXPECT_TRUE(chooser.empty()) << "a file dialog expected by the test was not shown";
        FormsFixture::TearDown();
    }

    // filterIndex counts from 1, so 2 means the second entry of Filters.
    void choose(const QString& path, int filterIndex = 1)
    {
        chooser.push_back([path, filterIndex](TFileDialog& dialog) {
            dialog.FileName = path;
            dialog.FilterIndex = filterIndex;
            return true;
        });
    }
    // Returning false reports a cancelled chooser and leaves its FileName and FilterIndex as they
    // were.
    void cancelChooser()
    {
        chooser.push_back([](TFileDialog&) { return false; });
    }

    // Answers the next dialog by pressing one of its buttons.
    template<typename Dialog>
    void press(Dialog* dialog, QPushButton* Dialog::*button, std::function<void(Dialog&)> before = {})
    {
        // Captured by value, since the answer runs after press() has returned. before sees the
        // dialog as it opened, and the button is clicked after it.
        answerDialog([dialog, button, before](TModalDialog&) {
            if (before)
                before(*dialog);
            (dialog->*button)->click();
            // 0 leaves the outcome to the click. If the click does not close the dialog, the next
            // queued answer serves the same showing.
            return 0;
        });
    }

    std::string configFile;
    std::deque<std::function<bool(TFileDialog&)>> chooser;
    // The requests in the order they were shown, each as it stood at its opening.
    std::vector<TFileDialog> opened;
};

TEST_F(FileDialogsTest, FormatListFilledOnceAndFollowsSetting)
{
    start("", "");
    // Names match whatever their case, and an empty or unknown one selects nothing. The dialog
    // object is the same in all five showings, so a list filled again at each would hold 6 entries
    // at the second.
    for (const char* stored : {"ime", "WXG", "mozc", "", "XYZ"}) {
        FepKind = stored;
        press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [stored](TFileConfigDlg& d) {
            ASSERT_EQ(d.FEPKindCB->count(), 3);
            EXPECT_EQ(d.FEPKindCB->itemText(0), QStringLiteral("IME"));
            EXPECT_EQ(d.FEPKindCB->itemText(1), QStringLiteral("WXG"));
            EXPECT_EQ(d.FEPKindCB->itemText(2), QStringLiteral("Mozc"));
            EXPECT_EQ(d.FEPKindCB->currentText().toStdString(),
                      std::string(stored) == "ime"    ? "IME"
                      : std::string(stored) == "WXG"  ? "WXG"
                      : std::string(stored) == "mozc" ? "Mozc"
                                                      : "");
        });
        MainForm->N1->trigger();
    }
    // An empty settings file is allowed here; only content counts as stored.
    EXPECT_FALSE(exists(configFile) && !readBytes(configFile).empty()) << "Cancel stored something";
}

TEST_F(FileDialogsTest, OkWithoutChangeStoresAllThree)
{
    start("[Sections]\r\nA=\r\n", "");
    // Replaces the paths set by start() with the defaults, which is why the file below names
    // Kao.bnr and Kao.txt under the program's directory.
    LoadSettings(); // first start: nothing stored
    // Lower case here, but OK takes the text of the list entry, so the file and the variable both
    // end up with IME.
    FepKind = "ime";
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::OKBtn, [](TFileConfigDlg& d) {
        EXPECT_EQ(d.focusWidget(), d.OKBtn);
    });
    MainForm->N1->trigger();
    const std::string program = ProgramDirectory();
    // Compares the whole file, so an extra key, another order or a bare LF would fail. The
    // directory must end with a slash, as data/ is appended directly.
    EXPECT_EQ(readBytes(configFile),
              "[Nikoriba]\r\nBunruiFile=" + program + "data/Kao.bnr\r\nKaoFile=" + program
                  + "data/Kao.txt\r\nFepKind=IME\r\n");
    EXPECT_EQ(FepKind, "IME");
    // Reloaded from the default path, where the test program has no file.
    EXPECT_EQ(MainForm->BunruiLB->count(), 0);
}

TEST_F(FileDialogsTest, CancelAfterBrowsingStoresAndReloadsNothing)
{
    start("[Sections]\r\nA=\r\n", "");
    // Holds another category than the current file, so a wrong reload would show B in place of A.
    writeBytes(dir.file("other.bnr"), "[Sections]\r\nB=\r\n");
    choose(QString::fromStdString(dir.file("other.bnr")));
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [](TFileConfigDlg& d) {
        d.BunruiRef->click();
        EXPECT_TRUE(d.BunruiEdt->text().endsWith(QStringLiteral("other.bnr")));
    });
    MainForm->N1->trigger();
    EXPECT_EQ(BunruiFile, bunruiPath);
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"A"});
    // The second showing must fill the field from the setting again and not keep the path browsed
    // to before.
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [this](TFileConfigDlg& d) {
        EXPECT_EQ(d.BunruiEdt->text().toStdString(), bunruiPath);
    });
    MainForm->N1->trigger();
}

TEST_F(FileDialogsTest, BrowseSharesOneChooser)
{
    start("", "");
    const QString first = QString::fromStdString(dir.file("a/first.bnr"));
    // The three answers match the three clicks below: pick with the second filter, cancel, pick
    // again.
    choose(first, 2);
    cancelChooser();
    choose(QString::fromStdString(dir.file("faces.txt")));
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [](TFileConfigDlg& d) {
        d.BunruiRef->click();
        d.KaoRef->click(); // cancelled
        d.KaoRef->click();
    });
    MainForm->N1->trigger();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].Filters,
              (QStringList{QStringLiteral("分類ファイル (*.bnr)"), QStringLiteral("すべて (*)")}));
    EXPECT_EQ(opened[0].FilterIndex, 1);
    EXPECT_TRUE(opened[0].FileName.isEmpty());
    // The filters follow the button, while the path and the filter index carry over: the second
    // click offers the txt filters but starts with first.bnr and index 2.
    EXPECT_EQ(opened[1].Filters,
              (QStringList{QStringLiteral("txtファイル (*.txt)"), QStringLiteral("すべて (*)")}));
    EXPECT_EQ(opened[1].FileName, first) << "starts from the path chosen last, with either button";
    EXPECT_EQ(opened[1].FilterIndex, 2);
    EXPECT_EQ(opened[2].FileName, first) << "a cancelled use changes nothing";
}

// Until a file is chosen the chooser starts in the folder of the field's
// path; from then on, with either button and at later showings, with the file
// chosen last: in its folder, its name filled in.
TEST_F(FileDialogsTest, AfterAChoiceEitherButtonStartsWithTheFileChosenLast)
{
    start("", "");
    for (const char* folder : {"cats", "faces", "picked"})
        ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0700), 0);
    // Two different folders, so the start folder tells which field the chooser took it from.
    BunruiFile = dir.file("cats/a.bnr");
    KaoFile = dir.file("faces/k.txt");
    const QString picked = QString::fromStdString(dir.file("picked/new.bnr"));
    // The four answers match the four clicks of the first showing in order, and the second click
    // is the one that picks a file.
    cancelChooser();
    choose(picked);
    cancelChooser();
    cancelChooser();
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [](TFileConfigDlg& d) {
        d.KaoRef->click(); // cancelled: nothing chosen yet
        d.BunruiRef->click();
        d.KaoRef->click(); // the second 参照
        d.KaoRef->click(); // after a cancelled use
    });
    MainForm->N1->trigger();
    cancelChooser();
    press<TFileConfigDlg>(
        FileConfigDlg, &TFileConfigDlg::CancelBtn, [](TFileConfigDlg& d) { d.BunruiRef->click(); });
    MainForm->N1->trigger();

    using Start = std::pair<std::string, std::string>; // folder, file selected
    std::vector<Start> starts;
    for (const TFileDialog& shown : opened)
        starts.emplace_back(shown.startFolder().toStdString(), shown.startFile().toStdString());
    const Start first{dir.file("picked"), picked.toStdString()};
    // KaoRef starts in faces and BunruiRef in cats, both with no file. After the pick the
    // remaining three, one of them in the next showing, start in picked with new.bnr.
    EXPECT_EQ(starts,
              (std::vector<Start>{{dir.file("faces"), ""}, {dir.file("cats"), ""}, first, first, first}));
}

// What the chooser shows as it opens: Qt's dialog in that folder with that
// file selected.
TEST_F(FileDialogsTest, QtsChooserOpensWithTheFileChosenLast)
{
    // Takes out the handler set in SetUp, so that Execute shows a real QFileDialog.
    TFileDialog::setTestHandler({});
    for (const char* folder : {"cats", "picked"})
        ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0700), 0);
    const QString picked = QString::fromStdString(dir.file("picked/new.bnr"));
    // The file is on disk, so the chooser can select it and accept it.
    writeBytes(picked.toStdString(), "");
    TFileDialog dialog(TFileDialog::Open);
    dialog.Filters = QStringList{QStringLiteral("分類ファイル (*.bnr)"), QStringLiteral("すべて (*)")};
    dialog.InitialDir = QString::fromStdString(dir.file("cats"));

    // Each showing: where it opened and what it selected, then the answer.
    std::vector<std::pair<QString, QStringList>> shown;
    const auto answer = [&shown](std::function<void(QFileDialog&)> act) {
        // Fires once Execute is running its own event loop, so it has to be queued before Execute
        // is called. shown is held by reference and lives until the test ends.
        QTimer::singleShot(0, [&shown, act] {
            auto* qt = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!qt) {
                ADD_FAILURE() << "no file chooser shown";
                return;
            }
            // Noted before act, which closes the chooser.
            shown.emplace_back(QDir::cleanPath(qt->directory().absolutePath()), qt->selectedFiles());
            act(*qt);
        });
    };
    answer([&picked](QFileDialog& qt) {
        // accept is protected in QFileDialog, so it is called by name through the meta-object
        // system.
        qt.selectFile(picked);
        QMetaObject::invokeMethod(&qt, "accept");
    });
    ASSERT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName, picked);
    answer([](QFileDialog& qt) { qt.reject(); });
    // InitialDir still names cats, but the file chosen before now decides the folder, which is why
    // the second entry of shown expects picked.
    EXPECT_FALSE(dialog.Execute(nullptr));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first.toStdString(), dir.file("cats"));
    EXPECT_EQ(shown[1].first.toStdString(), dir.file("picked"));
    EXPECT_EQ(shown[1].second, QStringList{picked});
}

TEST_F(FileDialogsTest, EmptiedPathStaysEmptyForTheRun)
{
    start("[Sections]\r\nA=\r\n", "");
    // An emptied field is accepted: the key is stored with no value, no default path takes its
    // place, and the reload leaves the category list empty.
    press<TFileConfigDlg>(
        FileConfigDlg, &TFileConfigDlg::OKBtn, [](TFileConfigDlg& d) { d.BunruiEdt->clear(); });
    MainForm->N1->trigger();
    EXPECT_EQ(BunruiFile, "");
    EXPECT_EQ(MainForm->BunruiLB->count(), 0);
    EXPECT_NE(readBytes(configFile).find("BunruiFile=\r\n"), std::string::npos);
}

TEST_F(FileDialogsTest, StoreErrorKeepsDialogOpen)
{
    start("[Sections]\r\nA=\r\n", "");
    ::mkdir(dir.file("config").c_str(), 0700);
    ::mkdir(configFile.c_str(), 0700); // the settings file cannot be made
    // Two answers for one showing: OK fails to store and leaves the dialog open, so the second
    // answer closes it with Cancel.
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::OKBtn, [this](TFileConfigDlg& d) {
        d.BunruiEdt->setText(QString::fromStdString(dir.file("new.bnr")));
    });
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [this](TFileConfigDlg& d) {
        EXPECT_EQ(messages.size(), 1u);
        // Still 0, so the failed OK has given the dialog no result.
        EXPECT_EQ(d.result(), 0);
    });
    MainForm->N1->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("ｷｰ Nikoriba の作成に失敗しました."));
    EXPECT_EQ(BunruiFile, dir.file("new.bnr")) << "the new texts are kept in memory";
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"A"}) << "Cancel does not reload";
}

TEST_F(FileDialogsTest, JapanesePathsSurviveTheRoundTrip)
{
    start("", "");
    // The path holds Japanese text and a space, while the file's content goes through sjis(), so
    // path and content are in different encodings and must be converted separately.
    const std::string folder = dir.file("顔文字 データ");
    ::mkdir(folder.c_str(), 0700);
    const std::string bnr = folder + "/分類.bnr";
    writeBytes(bnr, sjis("[Sections]\r\n日本=\r\n"));
    choose(QString::fromStdString(bnr));
    press<TFileConfigDlg>(
        FileConfigDlg, &TFileConfigDlg::OKBtn, [](TFileConfigDlg& d) { d.BunruiRef->click(); });
    MainForm->N1->trigger();
    EXPECT_EQ(BunruiFile, bnr);
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"日本"});
    // Cleared first, so the value found after LoadSettings can only come from the settings file.
    BunruiFile.clear();
    LoadSettings(); // the next start
    EXPECT_EQ(BunruiFile, bnr);
}

TEST_F(FileDialogsTest, NewCategoryFileUnderSelectedFormat)
{
    start("[Sections]\r\nA=\r\n", "");
    // The colon before the last part goes with the wxg format set below.
    writeBytes(dir.file("faces.txt"), "a\tb:n\r\nc\td:n\r\n");
    FepKind = "wxg";
    KaoFile = dir.file("faces.txt");
    // Answers the save chooser, which opens when OK is clicked.
    choose(QString::fromStdString(dir.file("new.bnr")));
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn, [this](TOKBottomDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("分類ファイル作成"));
        // The list shows its own spelling, WXG, for the stored wxg, and the variable keeps the
        // stored one.
        EXPECT_EQ(d.FEPKindCB->currentText(), QStringLiteral("WXG"));
        EXPECT_EQ(d.KaoEdt->text().toStdString(), KaoFile);
    });
    MainForm->N6->trigger();
    EXPECT_EQ(OKBottomDlg->result(), TModalDialog::mrOk);
    // Both readings go under その他 in the order of the face file, and nothing is taken over from the
    // category file in use.
    EXPECT_EQ(readBytes(dir.file("new.bnr")), sjis("[Sections]\r\nその他=\r\n\r\n[その他]\r\na=\r\nc=\r\n"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].mode(), TFileDialog::Save);
    EXPECT_EQ(opened[0].DefaultExt, QStringLiteral("bnr"));
    EXPECT_EQ(opened[0].Filters,
              (QStringList{QStringLiteral("分類ファイル (*.bnr)"), QStringLiteral("すべて (*)")}));
    EXPECT_EQ(FepKind, "wxg") << "no setting changes";
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"A"}) << "the main window does not reload";
}

TEST_F(FileDialogsTest, SaveDialogCancelledClosesWithCancel)
{
    start("", "");
    // OK opens the save chooser, and cancelling there cancels the dialog as well, so the result is
    // mrCancel although OK was clicked.
    cancelChooser();
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn);
    MainForm->N6->trigger();
    EXPECT_EQ(OKBottomDlg->result(), TModalDialog::mrCancel);
}

TEST_F(FileDialogsTest, EmptyFacePathTouchesNothing)
{
    start("", "");
    // The save chooser is still shown, as the check for leftover answers in TearDown confirms.
    // With no face path there is then no file and no message, yet the result is mrOk.
    choose(QString::fromStdString(dir.file("x.bnr")));
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn, [](TOKBottomDlg& d) { d.KaoEdt->clear(); });
    MainForm->N6->trigger();
    EXPECT_EQ(OKBottomDlg->result(), TModalDialog::mrOk);
    EXPECT_FALSE(exists(dir.file("x.bnr")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FileDialogsTest, FailedRunKeepsChosenFileAndCloses)
{
    start("", "");
    // The target already has content. The missing face file has to be noticed before the target is
    // opened for writing, or this text would be lost.
    writeBytes(dir.file("old.bnr"), "keep me");
    choose(QString::fromStdString(dir.file("old.bnr")));
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn, [this](TOKBottomDlg& d) {
        d.KaoEdt->setText(QString::fromStdString(dir.file("missing.txt")));
    });
    MainForm->N6->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("ﾌｧｲﾙが見つかりません."));
    // Unlike the settings dialog after a failed store, this one closes, and with mrOk. The result
    // alone therefore does not tell whether a file was written.
    EXPECT_EQ(OKBottomDlg->result(), TModalDialog::mrOk);
    EXPECT_EQ(readBytes(dir.file("old.bnr")), "keep me");
}

TEST_F(FileDialogsTest, EachOpeningStartsFromSettingsAndOwnLastChoice)
{
    start("", "");
    writeBytes(dir.file("picked.txt"), "");
    const QString picked = QString::fromStdString(dir.file("picked.txt"));
    choose(picked);
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::CancelBtn, [](TOKBottomDlg& d) { d.Button1->click(); });
    MainForm->N6->trigger();
    choose(picked);
    // The first showing picked a file and was cancelled. The field is back to KaoFile, while the
    // chooser still starts with the file picked then.
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::CancelBtn, [this](TOKBottomDlg& d) {
        EXPECT_EQ(d.KaoEdt->text().toStdString(), KaoFile);
        d.Button1->click();
    });
    MainForm->N6->trigger();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].FileName.isEmpty()) << "the face path field is not handed to the chooser";
    EXPECT_EQ(opened[1].FileName, picked);
    EXPECT_EQ(opened[0].Filters,
              (QStringList{QStringLiteral("txtファイル (*.txt)"), QStringLiteral("すべて (*)")}));
}

// Enter presses the focused button; elsewhere it presses the default one.
struct EnterCase {
    // Also used by the generator below as part of the test's name, so it may hold only letters,
    // digits and underscores.
    const char* name;
    friend void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }
    bool newFileDialog; // else the settings dialog
    // The last name is where Enter is pressed, so the list must not be empty.
    QStringList focus;  // controls given the focus in turn
    QString pressed;    // the button Enter presses
    bool chooser;       // the press opens a file chooser
};

class FileDialogsEnterTest : public FileDialogsTest, public testing::WithParamInterface<EnterCase>
{};

TEST_P(FileDialogsEnterTest, EnterPressesFocusedButtonElseDefault)
{
    const EnterCase& c = GetParam();
    start("[Sections]\r\nA=\r\n", "");
    // Queued only when a chooser will open: an answer not used and a chooser without an answer
    // both fail the test.
    if (c.chooser)
        cancelChooser();
    QStringList pressed;
    answerDialog([&](TModalDialog& d) {
        // Keyboard focus needs an active window, so the dialog is shown, activated and waited for
        // before any control gets the focus.
        d.show();
        d.activateWindow();
        if (!QTest::qWaitFor([&d] { return d.isActiveWindow(); })) {
            ADD_FAILURE() << "dialog not active";
            return TModalDialog::mrCancel;
        }
        // The context object of the connections: they end with this handler, so the dialog, which
        // other showings use too, keeps no link to pressed.
        QObject watch;
        // Watches all the buttons, so a wrong button or a second press shows up in the comparison
        // at the end.
        for (QPushButton* button : d.findChildren<QPushButton*>())
            QObject::connect(button, &QPushButton::clicked, &watch, [&pressed, button] {
                pressed.push_back(button->objectName());
            });
        // Passing through several controls matters because a Qt auto-default button acts as the
        // default while it has the focus. After CancelBtn and then KaoEdt, Enter must press OKBtn
        // again.
        for (const QString& name : c.focus) {
            auto* control = d.findChild<QWidget*>(name);
            if (!control) {
                ADD_FAILURE() << "no control " << name.toStdString();
                return TModalDialog::mrCancel;
            }
            control->setFocus();
        }
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, d.findChild<QWidget*>(c.focus.back()))
            << "focus on " << (focused ? focused->objectName().toStdString() : "nothing");
        QTest::keyClick(focused, Qt::Key_Return);
        return TModalDialog::mrCancel; // closes what is still open
    });
    if (c.newFileDialog)
        MainForm->N6->trigger();
    else
        MainForm->N1->trigger();
    EXPECT_EQ(pressed, QStringList{c.pressed});
}

// chooser is true for the browse buttons and also where Enter reaches OKBtn of the new file
// dialog, since that opens the save chooser. In the settings dialog OKBtn opens none.
INSTANTIATE_TEST_SUITE_P(
    Keys, FileDialogsEnterTest,
    testing::Values(EnterCase{"SettingsCancel", false, {"CancelBtn"}, "CancelBtn", false},
                    EnterCase{"SettingsBunruiRef", false, {"BunruiRef"}, "BunruiRef", true},
                    EnterCase{"SettingsKaoRef", false, {"KaoRef"}, "KaoRef", true},
                    EnterCase{"SettingsOk", false, {"OKBtn"}, "OKBtn", false},
                    EnterCase{"SettingsField", false, {"BunruiEdt"}, "OKBtn", false},
                    EnterCase{"SettingsFormatList", false, {"FEPKindCB"}, "OKBtn", false},
                    EnterCase{"SettingsFieldAfterCancel", false, {"CancelBtn", "KaoEdt"}, "OKBtn", false},
                    EnterCase{"NewFileCancel", true, {"CancelBtn"}, "CancelBtn", false},
                    EnterCase{"NewFileBrowse", true, {"Button1"}, "Button1", true},
                    EnterCase{"NewFileMake", true, {"OKBtn"}, "OKBtn", true},
                    EnterCase{"NewFileField", true, {"KaoEdt"}, "OKBtn", true},
                    EnterCase{"NewFileFieldAfterBrowse", true, {"Button1", "KaoEdt"}, "OKBtn", true}),
    [](const testing::TestParamInfo<EnterCase>& test) { return std::string(test.param.name); });

// The settings file ends a line at CR or LF, so such a path cannot be stored.
struct LineBreakCase {
    const char* name;
    friend void PrintTo(const LineBreakCase& c, std::ostream* os) { *os << c.name; }
    // A pointer to member, so one test body can put the line break into either path field.
    QLineEdit* TFileConfigDlg::*field;
    const char* lineBreak;
};

class FileDialogsLineBreakTest : public FileDialogsTest, public testing::WithParamInterface<LineBreakCase>
{};

TEST_P(FileDialogsLineBreakTest, PathWithLineBreakIsRefusedAndDialogStaysOpen)
{
    const LineBreakCase& c = GetParam();
    start("[Sections]\r\nA=\r\n", "");
    // Two answers for one showing: OK is refused, and Cancel then closes the dialog that stayed
    // open.
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::OKBtn, [&](TFileConfigDlg& d) {
        (d.*c.field)->setText(QString::fromStdString(dir.file("a") + c.lineBreak + "b.bnr"));
    });
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [&](TFileConfigDlg& d) {
        EXPECT_EQ(d.result(), 0) << "the dialog closed";
        EXPECT_EQ(messages.size(), 1u);
    });
    MainForm->N1->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Error);
    EXPECT_EQ(messages[0].caption, QStringLiteral("ｴﾗｰ"));
    EXPECT_EQ(messages[0].text, QStringLiteral("パスに改行を含めることはできません。"));
    // The refusal comes before anything is changed: there is no settings file and both variables
    // keep their old paths. After a failed store, in contrast, the new texts stay in memory.
    EXPECT_FALSE(exists(configFile)) << "something was stored";
    EXPECT_EQ(BunruiFile, bunruiPath);
    EXPECT_EQ(KaoFile, kaoPath);
}

// LF alone, CR alone and the pair are each refused, over both fields.
INSTANTIATE_TEST_SUITE_P(Paths, FileDialogsLineBreakTest,
                         testing::Values(LineBreakCase{"LfInCategoryFile", &TFileConfigDlg::BunruiEdt, "\n"},
                                         LineBreakCase{"CrInFaceFile", &TFileConfigDlg::KaoEdt, "\r"},
                                         LineBreakCase{"CrLfInFaceFile", &TFileConfigDlg::KaoEdt, "\r\n"}),
                         [](const testing::TestParamInfo<LineBreakCase>& test) {
                             return std::string(test.param.name);
                         });

// Path bytes that are not valid UTF-8 show as replacement characters; a
// field left alone must still give back the file it was filled from.
TEST_F(FileDialogsTest, UndecodablePathBytesSurviveOk)
{
    start("", "");
    // The bytes ff and fe occur nowhere in UTF-8, and a lone 80 is a continuation byte with
    // nothing before it, so neither name survives the way to a QString and back.
    const std::string bnr = dir.file("\xff\xfe.bnr");
    const std::string kao = dir.file("k\x80.txt");
    writeBytes(bnr, "[Sections]\r\nB=\r\n");
    writeBytes(kao, "");
    BunruiFile = bnr;
    KaoFile = kao;
    // Nothing is edited, so OK has to use the bytes the fields were filled from. Converting the
    // shown text back would name other files.
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::OKBtn);
    MainForm->N1->trigger();
    EXPECT_EQ(BunruiFile, bnr);
    EXPECT_EQ(KaoFile, kao);
    EXPECT_NE(readBytes(configFile).find("BunruiFile=" + bnr + "\r\nKaoFile=" + kao + "\r\n"),
              std::string::npos);
    // The list was reloaded from the real file, so the path kept in memory still opens it.
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"B"});

    // A field the user changed gives the bytes of its new text.
    const std::string other = dir.file("新しい.bnr");
    // Only the category field is changed. BunruiFile takes the bytes of the new text, while
    // KaoFile keeps its raw byte 80.
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::OKBtn, [&](TFileConfigDlg& d) {
        d.BunruiEdt->setText(QString::fromStdString(other));
    });
    MainForm->N1->trigger();
    EXPECT_EQ(BunruiFile, other);
    EXPECT_EQ(KaoFile, kao);
}

TEST_F(FileDialogsTest, NewCategoryFileFromUndecodableFacePath)
{
    start("", "");
    // The same rule in the other dialog: the face path is left alone, so its original bytes must
    // be used to open the file. Otherwise the file would not be found and a message would appear.
    KaoFile = dir.file("k\x80.txt");
    writeBytes(KaoFile, "a\tb\tn\r\n");
    choose(QString::fromStdString(dir.file("new.bnr")));
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn);
    MainForm->N6->trigger();
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(readBytes(dir.file("new.bnr")), sjis("[Sections]\r\nその他=\r\n\r\n[その他]\r\na=\r\n"));
}

// One message after the run, only when readings were left out.
struct LeftOutCase {
    const char* name;
    friend void PrintTo(const LeftOutCase& c, std::ostream* os) { *os << c.name; }
    // Content of the face file: reading, tab, face, tab and a last column, with lines ended by CR
    // LF.
    std::string faces;
    std::string written; // after the header
    QString message;     // empty for none
};

class FileDialogsLeftOutTest : public FileDialogsTest, public testing::WithParamInterface<LeftOutCase>
{};

TEST_P(FileDialogsLeftOutTest, ToldOnceAfterTheRun)
{
    const LeftOutCase& c = GetParam();
    start("", "");
    writeBytes(dir.file("faces.txt"), c.faces);
    KaoFile = dir.file("faces.txt");
    // Answers the save chooser that OK opens. The expected file is a fixed header with その他 as its
    // one category, followed by the readings that could be written.
    choose(QString::fromStdString(dir.file("new.bnr")));
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn);
    MainForm->N6->trigger();
    EXPECT_EQ(readBytes(dir.file("new.bnr")), sjis("[Sections]\r\nその他=\r\n\r\n[その他]\r\n") + c.written);
    // With nothing left out the run must end silently. The streamed front() is evaluated only if
    // the check fails, when there is a message.
    if (c.message.isEmpty()) {
        EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
        return;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Information);
    EXPECT_EQ(messages[0].text, c.message);
    EXPECT_FALSE(messages[0].caption.isEmpty());
}

// Readings that hold an equals sign, start with a bracket or contain a line end cannot be keys of
// the file and are left out, while an empty reading is written as a bare equals sign. In
// SevenLeftOut the count is of face lines, so =1 counts twice and makes 7. The names are counted
// once: =1, =2, [3, a␊b and =4 fill the five places, and =5 is behind the ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Readings, FileDialogsLeftOutTest,
    testing::Values(LeftOutCase{"NoneLeftOut", "a\tf\tn\r\n\tg\tn\r\n", "a=\r\n=\r\n", {}},
                    LeftOutCase{"OneLeftOut",
                                "a=b\tf\tn\r\nc\tg\tn\r\n",
                                "c=\r\n",
                                QStringLiteral("分類ファイルに書けない読み 1 件を除きました。\n「a=b」")},
                    LeftOutCase{
                        "ThreeLeftOut",
                        "[x]\tf\tn\r\nc\tg\tn\r\n=\th\tn\r\n[y\ti\tn\r\n",
                        "c=\r\n",
                        QStringLiteral("分類ファイルに書けない読み 3 件を除きました。\n「[x]」「=」「[y」")},
                    // The first five are named, each once, a line end as its picture.
                    LeftOutCase{"SevenLeftOut",
                                "=1\tf\tn\r\n=2\tf\tn\r\n=1\tf\tn\r\n[3\tf\tn\r\na\nb\tf\tn\r\n"
                                "=4\tf\tn\r\n=5\tf\tn\r\n",
                                "",
                                QStringLiteral("分類ファイルに書けない読み 7 件を除きました。\n"
                                               "「=1」「=2」「[3」「a␊b」「=4」…")}),
    [](const testing::TestParamInfo<LeftOutCase>& test) { return std::string(test.param.name); });

// Since mrOk does not prove that a file was made, WrittenFile() has to tell, and each showing must
// start it empty again.
TEST_F(FileDialogsTest, WrittenFileNamesOnlyThisShowingsFile)
{
    start("", "");
    writeBytes(dir.file("faces.txt"), "a\tf\tn\r\n");
    KaoFile = dir.file("faces.txt");
    const std::string made = dir.file("made.bnr");
    // Empty before the dialog has been shown at all.
    EXPECT_EQ(OKBottomDlg->WrittenFile(), "");
    choose(QString::fromStdString(made));
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn);
    MainForm->N6->trigger();
    EXPECT_EQ(OKBottomDlg->WrittenFile(), made);

    // Cancelled, failed or with no face file: nothing written this time.
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::CancelBtn);
    MainForm->N6->trigger();
    EXPECT_EQ(OKBottomDlg->WrittenFile(), "") << "after Cancel";
    // made.bnr still exists from the first run, so an empty name below cannot come from the file
    // being absent.
    choose(QString::fromStdString(made));
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn, [this](TOKBottomDlg& d) {
        d.KaoEdt->setText(QString::fromStdString(dir.file("missing.txt")));
    });
    MainForm->N6->trigger();
    EXPECT_EQ(OKBottomDlg->WrittenFile(), "") << "after a failed run";
    // From the failed run alone: neither the run that worked nor the cancelled showing has said
    // anything.
    EXPECT_EQ(messages.size(), 1u);
    choose(QString::fromStdString(made));
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn, [](TOKBottomDlg& d) { d.KaoEdt->clear(); });
    MainForm->N6->trigger();
    EXPECT_EQ(OKBottomDlg->WrittenFile(), "") << "with no face file";
}

// The hint beside the format list of either dialog: what it shows, or
// nothing, for each face file and format, before OK.
template<typename Dialog>
void checkFormatHint(Dialog& d, const std::string& utf16Path, const std::string& lfPath,
                     const std::string& rightPath)
{
    // Sets path and format as a user would and returns the hint at once, so the hint has to follow
    // the fields while the dialog is open. A hidden hint gives a null QString, which compares
    // equal to an empty one.
    const auto hintOf = [&](const std::string& path, const char* format) {
        d.KaoEdt->setText(QString::fromStdString(path));
        d.FEPKindCB->setCurrentText(QString::fromLatin1(format));
        return d.KaoFormatHint->isHidden() ? QString() : d.KaoFormatHint->text();
    };
    // As opened: the setting's file in the setting's format.
    EXPECT_FALSE(d.KaoFormatHint->isHidden());
    // Expected at opening, before hintOf touches a field, so the caller must have set KaoFile to
    // the UTF-16 file and FepKind to IME.
    EXPECT_TRUE(d.KaoFormatHint->text().contains(QStringLiteral("UTF-16")))
        << d.KaoFormatHint->text().toStdString();
    EXPECT_TRUE(d.KaoFormatHint->text().contains(QStringLiteral("「Mozc」")));
    // The same file draws a hint or none depending on the format: Mozc reads it, WXG does not.
    EXPECT_EQ(hintOf(utf16Path, "Mozc"), QString());
    EXPECT_TRUE(hintOf(utf16Path, "WXG").contains(QStringLiteral("UTF-16")));
    EXPECT_EQ(hintOf(rightPath, "WXG"), QString());
    // A file whose lines end in LF alone is pointed to Mozc as well, and under Mozc the hint goes
    // away.
    const QString lf = hintOf(lfPath, "IME");
    EXPECT_TRUE(lf.contains(QStringLiteral("LF")) && lf.contains(QStringLiteral("「Mozc」")))
        << lf.toStdString();
    EXPECT_EQ(hintOf(lfPath, "Mozc"), QString());
    // A path with no file behind it shows no hint rather than an error.
    EXPECT_EQ(hintOf(rightPath + ".missing", "IME"), QString());

    // Placed where no control is: the dialog's layout stays as it was.
    hintOf(utf16Path, "IME");
    // Taken after the call above has brought the hint back, so its geometry is that of a hint with
    // text in it.
    const QRect hint = d.KaoFormatHint->geometry();
    EXPECT_TRUE(d.rect().contains(hint));
    // Direct children only, because the geometry of a deeper widget is relative to its own parent
    // and could not be compared. The template keyword is needed since the type of d depends on
    // Dialog.
    for (QWidget* control : d.template findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The hint itself and Bevel1 are left out of the overlap check, so the hint may lie on
        // Bevel1.
        if (control == d.KaoFormatHint || control->objectName() == QStringLiteral("Bevel1"))
            continue;
        EXPECT_FALSE(control->geometry().intersects(hint)) << control->objectName().toStdString();
    }
}

TEST_F(FileDialogsTest, FormatHintNamesTheFormatThatReadsTheFile)
{
    start("[Sections]\r\nA=\r\n", "");
    const std::string utf16Path = dir.file("export.txt");
    const std::string lfPath = dir.file("linux.txt");
    const std::string rightPath = dir.file("right.txt");
    // Three files that differ in encoding or line ends: this one in UTF-16, the next with bare LF,
    // and the last through sjis() with CR LF, which needs no hint.
    writeBytes(utf16Path, utf16File(u"ねこ\t(=^.^=)\t顔文字\r\n"));
    writeBytes(lfPath, "neko\t(=^.^=)\nnezumi\t(:3)\n");
    writeBytes(rightPath, sjis("ねこ\t(=^.^=)\t顔文字\r\n"));
    // The state that checkFormatHint expects at opening. Both dialogs are given the same pair of
    // settings.
    FepKind = "IME";
    KaoFile = utf16Path;
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [&](TFileConfigDlg& d) {
        checkFormatHint(d, utf16Path, lfPath, rightPath);
    });
    MainForm->N1->trigger();
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::CancelBtn, [&](TOKBottomDlg& d) {
        checkFormatHint(d, utf16Path, lfPath, rightPath);
    });
    MainForm->N6->trigger();
    // The checks switched the format many times, but both dialogs were cancelled, so the setting
    // is as before.
    EXPECT_EQ(FepKind, "IME");

    // Opened again on a file changed since: the hint follows the file.
    writeBytes(utf16Path, sjis("ねこ\t(=^.^=)\t顔文字\r\n"));
    // Leaves the fields with the same path and format that the next showing opens with. That
    // showing then has no change of text or format to react to, and must work the hint out at
    // opening.
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [&](TFileConfigDlg& d) {
        d.KaoEdt->setText(QString::fromStdString(utf16Path));
        d.FEPKindCB->setCurrentText(QStringLiteral("IME"));
    });
    MainForm->N1->trigger();
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [&](TFileConfigDlg& d) {
        // The file can now be read as IME, so the hint for its former UTF-16 content must be gone.
        EXPECT_TRUE(d.KaoFormatHint->isHidden()) << d.KaoFormatHint->text().toStdString();
    });
    MainForm->N1->trigger();
}

} // namespace
