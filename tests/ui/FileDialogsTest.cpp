#include "core/IniFile.h"
#include "core/Settings.h"
#include "tests/ui/FormsFixture.h"
#include "ui/BunruiMakeUnit.h"
#include "ui/FileConfigUnit.h"
#include "ui/ListBox.h"
#include "ui/MainFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <deque>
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
        TFileDialog::setTestHandler([this](TFileDialog& dialog) {
            opened.push_back(dialog);
            if (chooser.empty()) {
                ADD_FAILURE() << "unexpected file dialog";
                return false;
            }
            auto choose = std::move(chooser.front());
            chooser.pop_front();
            return choose(dialog);
        });
    }
    void TearDown() override
    {
        TFileDialog::setTestHandler({});
        EXPECT_TRUE(chooser.empty()) << "a file dialog expected by the test was not shown";
        FormsFixture::TearDown();
    }

    void choose(const QString& path, int filterIndex = 1)
    {
        chooser.push_back([path, filterIndex](TFileDialog& dialog) {
            dialog.FileName = path;
            dialog.FilterIndex = filterIndex;
            return true;
        });
    }
    void cancelChooser()
    {
        chooser.push_back([](TFileDialog&) { return false; });
    }

    // Answers the next dialog by pressing one of its buttons.
    template<typename Dialog>
    void press(Dialog* dialog, QPushButton* Dialog::*button, std::function<void(Dialog&)> before = {})
    {
        answerDialog([dialog, button, before](TModalDialog&) {
            if (before)
                before(*dialog);
            (dialog->*button)->click();
            return 0;
        });
    }

    std::string configFile;
    std::deque<std::function<bool(TFileDialog&)>> chooser;
    std::vector<TFileDialog> opened;
};

TEST_F(FileDialogsTest, FormatListFilledOnceAndFollowsSetting)
{
    start("", "");
    for (const char* stored : {"ime", "WXG", "", "XYZ"}) {
        FepKind = stored;
        press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [stored](TFileConfigDlg& d) {
            ASSERT_EQ(d.FEPKindCB->count(), 2);
            EXPECT_EQ(d.FEPKindCB->itemText(0), QStringLiteral("IME"));
            EXPECT_EQ(d.FEPKindCB->itemText(1), QStringLiteral("WXG"));
            EXPECT_EQ(d.FEPKindCB->currentText().toStdString(),
                      std::string(stored) == "ime" ? "IME" : std::string(stored) == "WXG" ? "WXG" : "");
        });
        MainForm->N1->trigger();
    }
    EXPECT_FALSE(exists(configFile) && !readBytes(configFile).empty()) << "Cancel stored something";
}

TEST_F(FileDialogsTest, OkWithoutChangeStoresAllThree)
{
    start("[Sections]\r\nA=\r\n", "");
    LoadSettings(); // first start: nothing stored
    FepKind = "ime";
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::OKBtn, [](TFileConfigDlg& d) {
        EXPECT_EQ(d.focusWidget(), d.OKBtn);
    });
    MainForm->N1->trigger();
    const std::string program = ProgramDirectory();
    EXPECT_EQ(readBytes(configFile), "[Nikoriba]\r\nBunruiFile=" + program + "data/Kao.bnr\r\nKaoFile=" + program
                                         + "data/Kao.txt\r\nFepKind=IME\r\n");
    EXPECT_EQ(FepKind, "IME");
    // Reloaded from the default path, where the test program has no file.
    EXPECT_EQ(MainForm->BunruiLB->count(), 0);
}

TEST_F(FileDialogsTest, CancelAfterBrowsingStoresAndReloadsNothing)
{
    start("[Sections]\r\nA=\r\n", "");
    writeBytes(dir.file("other.bnr"), "[Sections]\r\nB=\r\n");
    choose(QString::fromStdString(dir.file("other.bnr")));
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [](TFileConfigDlg& d) {
        d.BunruiRef->click();
        EXPECT_TRUE(d.BunruiEdt->text().endsWith(QStringLiteral("other.bnr")));
    });
    MainForm->N1->trigger();
    EXPECT_EQ(BunruiFile, bunruiPath);
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"A"});
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [this](TFileConfigDlg& d) {
        EXPECT_EQ(d.BunruiEdt->text().toStdString(), bunruiPath);
    });
    MainForm->N1->trigger();
}

TEST_F(FileDialogsTest, BrowseSharesOneChooser)
{
    start("", "");
    const QString first = QString::fromStdString(dir.file("a/first.bnr"));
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
    EXPECT_EQ(opened[0].Filters, (QStringList{QStringLiteral("分類ファイル (*.bnr)"), QStringLiteral("すべて (*)")}));
    EXPECT_EQ(opened[0].FilterIndex, 1);
    EXPECT_TRUE(opened[0].FileName.isEmpty());
    EXPECT_EQ(opened[1].Filters, (QStringList{QStringLiteral("txtファイル (*.txt)"), QStringLiteral("すべて (*)")}));
    EXPECT_EQ(opened[1].FileName, first) << "starts from the path chosen last, with either button";
    EXPECT_EQ(opened[1].FilterIndex, 2);
    EXPECT_EQ(opened[2].FileName, first) << "a cancelled use changes nothing";
}

TEST_F(FileDialogsTest, EmptiedPathStaysEmptyForTheRun)
{
    start("[Sections]\r\nA=\r\n", "");
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::OKBtn,
                          [](TFileConfigDlg& d) { d.BunruiEdt->clear(); });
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
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::OKBtn,
                          [this](TFileConfigDlg& d) { d.BunruiEdt->setText(QString::fromStdString(dir.file("new.bnr"))); });
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::CancelBtn, [this](TFileConfigDlg& d) {
        EXPECT_EQ(messages.size(), 1u);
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
    const std::string folder = dir.file("顔文字 データ");
    ::mkdir(folder.c_str(), 0700);
    const std::string bnr = folder + "/分類.bnr";
    writeBytes(bnr, sjis("[Sections]\r\n日本=\r\n"));
    choose(QString::fromStdString(bnr));
    press<TFileConfigDlg>(FileConfigDlg, &TFileConfigDlg::OKBtn, [](TFileConfigDlg& d) { d.BunruiRef->click(); });
    MainForm->N1->trigger();
    EXPECT_EQ(BunruiFile, bnr);
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"日本"});
    BunruiFile.clear();
    LoadSettings(); // the next start
    EXPECT_EQ(BunruiFile, bnr);
}

TEST_F(FileDialogsTest, NewCategoryFileUnderSelectedFormat)
{
    start("[Sections]\r\nA=\r\n", "");
    writeBytes(dir.file("faces.txt"), "a\tb:n\r\nc\td:n\r\n");
    FepKind = "wxg";
    KaoFile = dir.file("faces.txt");
    choose(QString::fromStdString(dir.file("new.bnr")));
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn, [this](TOKBottomDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("分類ファイル作成"));
        EXPECT_EQ(d.FEPKindCB->currentText(), QStringLiteral("WXG"));
        EXPECT_EQ(d.KaoEdt->text().toStdString(), KaoFile);
    });
    MainForm->N6->trigger();
    EXPECT_EQ(OKBottomDlg->result(), TModalDialog::mrOk);
    EXPECT_EQ(readBytes(dir.file("new.bnr")), sjis("[Sections]\r\nその他=\r\n\r\n[その他]\r\na=\r\nc=\r\n"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].mode(), TFileDialog::Save);
    EXPECT_EQ(opened[0].DefaultExt, QStringLiteral("bnr"));
    EXPECT_EQ(opened[0].Filters, (QStringList{QStringLiteral("分類ファイル (*.bnr)"), QStringLiteral("すべて (*)")}));
    EXPECT_EQ(FepKind, "wxg") << "no setting changes";
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"A"}) << "the main window does not reload";
}

TEST_F(FileDialogsTest, SaveDialogCancelledClosesWithCancel)
{
    start("", "");
    cancelChooser();
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn);
    MainForm->N6->trigger();
    EXPECT_EQ(OKBottomDlg->result(), TModalDialog::mrCancel);
}

TEST_F(FileDialogsTest, EmptyFacePathTouchesNothing)
{
    start("", "");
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
    writeBytes(dir.file("old.bnr"), "keep me");
    choose(QString::fromStdString(dir.file("old.bnr")));
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::OKBtn, [this](TOKBottomDlg& d) {
        d.KaoEdt->setText(QString::fromStdString(dir.file("missing.txt")));
    });
    MainForm->N6->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("ﾌｧｲﾙが見つかりません."));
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
    press<TOKBottomDlg>(OKBottomDlg, &TOKBottomDlg::CancelBtn, [this](TOKBottomDlg& d) {
        EXPECT_EQ(d.KaoEdt->text().toStdString(), KaoFile);
        d.Button1->click();
    });
    MainForm->N6->trigger();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].FileName.isEmpty()) << "the face path field is not handed to the chooser";
    EXPECT_EQ(opened[1].FileName, picked);
    EXPECT_EQ(opened[0].Filters, (QStringList{QStringLiteral("txtファイル (*.txt)"), QStringLiteral("すべて (*)")}));
}

} // namespace
