/*
 * Drives the main window as a user would and checks its chain of three lists: the chosen category
 * fills the readings, the current reading fills the faces, and a double click on a face copies it.
 * Most tests write the category and face files through start, whose activation of the window does
 * the first load, then click, rewrite a file or change the global paths and compare what the
 * lists, clipboard and recorded messages hold. Settings that the first load reads, such as FepKind
 * and KaoFile, have to be set before start. The rest cover closing, help, error texts and layout.
 */
#include "core/settings/Settings.h"
#include "tests/support/Utf16File.h"
#include "tests/ui/FormsFixture.h"
#include "ui/base/Application.h"
#include "ui/forms/CloseConfirmUnit.h"
#include "ui/forms/HelpPageUnit.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/VersionUnit.h"
#include "ui/platform/DesktopOpen.h"
#include "ui/widgets/ListBox.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

namespace {

using Strings = std::vector<std::string>;

// The categories are out of alphabetical order and so are B's readings, which tells the two rules
// apart: categories show in file order (B, A, その他), readings sorted (いぬ, うさぎ, ねこ).
const std::string kBunrui = "[Sections]\r\nB=\r\nA=\r\nその他=\r\n\r\n"
                            "[B]\r\nねこ=\r\nいぬ=\r\nうさぎ=\r\n\r\n"
                            "[A]\r\nかお=\r\n\r\n"
                            "[その他]\r\nわらい=\r\n";

// Holds near misses for かお: a commented line, the katakana カオ, the reading with a blank after it,
// and an empty line. Three lines are left that match, and the face standing twice among them is
// listed twice.
const std::string kKao = ";faces\r\n"
                         "いぬ\tU・ｪ・U\t顔文字\r\n"
                         "うさぎ\t(/・x・)/\t顔文字\r\n"
                         "かお\t(・∀・)\t顔文字\r\n"
                         ";かお\tcomment\t顔文字\r\n"
                         "カオ\tkatakana\t顔文字\r\n"
                         "かお \tblank\t顔文字\r\n"
                         "ねこ\t(=^・^=)\t顔文字\r\n"
                         "\r\n"
                         "かお\t(´ー｀)\t顔文字\r\n"
                         "かお\t(・∀・)\t顔文字\r\n"
                         "わらい\t(^o^)\t顔文字\r\n";

class MainFormTest : public FormsFixture
{};

TEST_F(MainFormTest, FirstActivationFillsTheChain)
{
    start(kBunrui, kKao);
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"B", "A", "その他"}));
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 0);
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"いぬ", "うさぎ", "ねこ"}));
    EXPECT_EQ(MainForm->YomiLB->itemIndex(), 0);
    EXPECT_EQ(selectedRows(MainForm->YomiLB), std::vector<int>{0});
    EXPECT_EQ(entries(MainForm->KaoLB), Strings{"U・ｪ・U"});
    EXPECT_EQ(MainForm->KaoLB->itemIndex(), 0);
    EXPECT_TRUE(MainForm->DeleteBtn->isEnabled());

    // Returning from a dialog does not fill the lists again.
    writeBytes(bunruiPath, "[Sections]\r\nZ=\r\n"); // not read again
    // Answers the About dialog opened next. The category file now names only Z, so a second load
    // on the return would show in the list.
    answerDialog(TModalDialog::mrOk);
    MainForm->About1->trigger();
    MainForm->FormActivate(MainForm);
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"B", "A", "その他"}));
}

TEST_F(MainFormTest, UserChangesRunHandlersOnceAndProgramChangesNever)
{
    start(kBunrui, kKao);
    QSignalSpy bunruiClicks(MainForm->BunruiLB, &TListBox::Click);
    QSignalSpy yomiClicks(MainForm->YomiLB, &TListBox::Click);

    // A reload by the program changes the rows and the chosen entry of both lists, yet neither may
    // report a click.
    MainForm->LoadBunruiList(BunruiFile);
    EXPECT_EQ(bunruiClicks.count(), 0);
    EXPECT_EQ(yomiClicks.count(), 0);

    click(MainForm->BunruiLB, 1);
    EXPECT_EQ(bunruiClicks.count(), 1);
    EXPECT_EQ(entries(MainForm->YomiLB), Strings{"かお"});
    EXPECT_EQ(entries(MainForm->KaoLB), (Strings{"(・∀・)", "(´ー｀)", "(・∀・)"}));

    click(MainForm->BunruiLB, 1); // no change, no click
    EXPECT_EQ(bunruiClicks.count(), 1);

    key(MainForm->BunruiLB, Qt::Key_Down);
    EXPECT_EQ(bunruiClicks.count(), 2);
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 2);
    // Row 2 is その他, which can be neither deleted nor renamed, though readings may still be added.
    // Going back up to A switches both buttons on again.
    EXPECT_FALSE(MainForm->DeleteBtn->isEnabled());
    EXPECT_FALSE(MainForm->RenameBtn->isEnabled());
    EXPECT_TRUE(MainForm->AddBtn->isEnabled());

    key(MainForm->BunruiLB, Qt::Key_Up);
    EXPECT_TRUE(MainForm->DeleteBtn->isEnabled());
    EXPECT_TRUE(MainForm->RenameBtn->isEnabled());

    click(MainForm->BunruiLB, 0, Qt::ControlModifier); // cannot unselect
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 0);
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 0);

    click(MainForm->BunruiLB, 0);
    click(MainForm->YomiLB, 2);
    // The first click counted on this list, although the category clicks above have refilled it
    // several times: those refills were the program's changes.
    EXPECT_EQ(yomiClicks.count(), 1);
    EXPECT_EQ(entries(MainForm->KaoLB), Strings{"(=^・^=)"});
    key(MainForm->YomiLB, Qt::Key_Up);
    EXPECT_EQ(yomiClicks.count(), 2);
    EXPECT_EQ(entries(MainForm->KaoLB), Strings{"(/・x・)/"});
}

// Several readings can be selected, but only the current one, the row last clicked, decides the
// faces. With rows 0 and 2 selected the faces are those of row 2 (ねこ); a Shift click on row 1
// makes うさぎ current.
TEST_F(MainFormTest, CurrentReadingIsDistinctFromSelection)
{
    start(kBunrui, kKao);
    click(MainForm->YomiLB, 0);
    click(MainForm->YomiLB, 2, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(MainForm->YomiLB), (std::vector<int>{0, 2}));
    EXPECT_EQ(entries(MainForm->KaoLB), Strings{"(=^・^=)"});
    click(MainForm->YomiLB, 1, Qt::ShiftModifier);
    EXPECT_EQ(MainForm->YomiLB->itemIndex(), 1);
    EXPECT_EQ(entries(MainForm->KaoLB), Strings{"(/・x・)/"});
}

TEST_F(MainFormTest, ReadingsSortByLocaleIgnoringCaseThenBytes)
{
    std::string bunrui = "[Sections]\r\nS=\r\n\r\n[S]\r\n";
    // Each small letter is filed before its capital, so the expected A, a, B, b cannot come from
    // file order. Letters equal but for case fall back to their bytes, where A (41) precedes a
    // (61).
    for (const char* r : {"b", "B", "あ", "a", "A", "ん", "い"})
        bunrui += std::string(r) + "=\r\n";
    start(bunrui, "");
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"A", "a", "B", "b", "あ", "い", "ん"}));
}

TEST_F(MainFormTest, EntriesKeepTheirBytes)
{
    // A lone lead byte does not decode; it shows a replacement mark and still
    // matches and copies byte for byte.
    const std::string odd = "\x83";
    // The second byte, 5C, is also the ASCII backslash, so code that took the bytes one at a time
    // would split or change this character.
    const std::string so = "\x83\x5C"; // ソ
    writeBytes(bunruiPath, "[Sections]\r\nS=\r\n\r\n[S]\r\n" + odd + "=\r\n" + so + "=\r\n");
    writeBytes(kaoPath, odd + "\tx" + so + "\tn\r\n" + so + "\t~\\\tn\r\n");
    showMain();
    ASSERT_EQ(MainForm->YomiLB->count(), 2);
    // The order of the two readings is not part of this test, so the row is found by its bytes and
    // the other one is 1 - oddRow.
    const int oddRow = MainForm->YomiLB->bytesAt(0) == odd ? 0 : 1;
    EXPECT_TRUE(MainForm->YomiLB->text(oddRow).contains(QChar::ReplacementCharacter));
    EXPECT_EQ(MainForm->YomiLB->text(1 - oddRow), QStringLiteral("ソ"));
    click(MainForm->YomiLB, oddRow);
    ASSERT_EQ(MainForm->KaoLB->count(), 1);
    EXPECT_EQ(MainForm->KaoLB->bytesAt(0), "x" + so);
    click(MainForm->YomiLB, 1 - oddRow);
    ASSERT_EQ(MainForm->KaoLB->count(), 1);
    // Some Shift_JIS tables turn 7E and 5C into an overline and a yen sign. Here both the bytes
    // and the text shown must stay a tilde and a backslash.
    EXPECT_EQ(MainForm->KaoLB->bytesAt(0), "~\\");
    EXPECT_EQ(MainForm->KaoLB->text(0), QStringLiteral("~\\"));
}

TEST_F(MainFormTest, DoubleClickCopiesTheFaceBytes)
{
    start(kBunrui, kKao);
    click(MainForm->BunruiLB, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    doubleClick(MainForm->KaoLB, 1);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QStringLiteral("(´ー｀)"));
    EXPECT_EQ(data->data(QStringLiteral("text/plain;charset=Shift_JIS")).toStdString(), sjis("(´ー｀)"));

    // Faces from a Shift_JIS file copy their own bytes beside the text.
    const std::string face = "(\x81\x45\x83\x5C\x81\x45)"; // (・ソ・)
    writeBytes(kaoPath, sjis("かお\t") + face + "\tn\r\n");
    click(MainForm->YomiLB, 0); // no change of the reading: nothing reloads
    // Calling the handler directly reads the rewritten file, which the click above could not bring
    // about.
    MainForm->YomiLBClick(MainForm);
    doubleClick(MainForm->KaoLB, 0);
    // Asked for again, because the second copy has replaced the clipboard's contents and the
    // earlier pointer may no longer be valid.
    data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QStringLiteral("(・ソ・)"));
    EXPECT_EQ(data->data(QStringLiteral("text/plain;charset=Shift_JIS")).toStdString(), face);
}

// The recent list is a convenience: a copy it cannot be written for is
// still a copy, and no error.
TEST_F(MainFormTest, ACopyStandsWhenTheRecentListCannotBeWritten)
{
    // SetUp named this path as XDG_STATE_HOME, so a plain file in its place makes writing the list
    // fail.
    writeBytes(dir.file("state"), "x"); // no folder can be made under it
    start(kBunrui, kKao);
    click(MainForm->BunruiLB, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    doubleClick(MainForm->KaoLB, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("(´ー｀)"));
    // The streamed part is evaluated only when the check fails, that is, when there is a first
    // message to show.
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
}

// A UTF-8 dictionary export: faces as the file holds them, the reading
// filed as ねこ～ listing those typed ねこ〜 too.
TEST_F(MainFormTest, UnicodeFacesShowAsTheFileHoldsThemAndCopyAsUnicode)
{
    FepKind = "Mozc";
    start("[Sections]\r\nS=\r\n\r\n[S]\r\nねこ～=\r\n", "");
    const std::string bear = "\u0295\u2022\u1D25\u2022\u0294";
    // start would encode the text as Shift_JIS, so the UTF-8 file is written here byte for byte
    // after the first load, and the handler is then called to read it.
    writeBytes(kaoPath,
               "ねこ〜\t" + bear + "\t顔文字\t\nねこ～\t(=^・^=)\t顔文字\t\nねこ〜\t\xFF(x)\t顔文字\t\n");
    MainForm->YomiLBClick(MainForm);
    EXPECT_EQ(entries(MainForm->KaoLB), (Strings{bear, "(=^・^=)", "\uFFFD(x)"}));

    const QString shiftJis = QStringLiteral("text/plain;charset=Shift_JIS");
    const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
    doubleClick(MainForm->KaoLB, 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text().toStdString(), bear);
    // The bear's characters have no Shift_JIS form, so that format is left out altogether, not
    // filled with substitutes. The next face can be encoded and carries both.
    EXPECT_FALSE(data->hasFormat(shiftJis));
    doubleClick(MainForm->KaoLB, 1);
    data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QStringLiteral("(=^・^=)"));
    EXPECT_EQ(data->data(shiftJis).toStdString(), sjis("(=^・^=)"));
    doubleClick(MainForm->KaoLB, 2);
    data = QGuiApplication::clipboard()->mimeData();
    // The stray byte FF shows as U+FFFD in the list, but the copy holds the file's byte, not the
    // mark.
    EXPECT_EQ(data->data(utf8).toStdString(), "\xFF(x)");
}

TEST_F(MainFormTest, DoubleClickOnEmptyFaceListLeavesClipboard)
{
    start("[Sections]\r\nS=\r\n", "");
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // An empty list has no row to aim at, so a fixed point inside it is used. The direct call
    // below then tests the handler even if the list reports no double click there.
    QTest::mouseDClick(MainForm->KaoLB->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    MainForm->KaoLBDblClick(MainForm->KaoLB);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// One face file and the faces it must give for かお. PrintTo makes googletest name the case in its
// output instead of dumping the members; the name also ends the test's own name, so it must be
// unique and made of letters, digits or underscores.
struct FaceCase {
    const char* name;
    friend void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }
    std::string fepKind;
    std::string kao;
    Strings faces;
};

class FaceListTest : public MainFormTest, public testing::WithParamInterface<FaceCase>
{};

TEST_P(FaceListTest, ListsFacesOfCurrentReading)
{
    FepKind = GetParam().fepKind;
    start("[Sections]\r\nS=\r\n\r\n[S]\r\nかお=\r\n", GetParam().kao);
    EXPECT_EQ(entries(MainForm->KaoLB), GetParam().faces);
    EXPECT_EQ(MainForm->KaoLB->itemIndex(), GetParam().faces.empty() ? -1 : 0);
    EXPECT_TRUE(messages.empty());
}

// The format name is matched with its case: "ime" lists nothing, and without a message. In the WXG
// cases the face ends at the colon, so "a:n" gives a, while ":n" has nothing before it and is
// dropped, leaving a and b.
INSTANTIATE_TEST_SUITE_P(
    Files, FaceListTest,
    testing::Values(
        FaceCase{"FileOrderAndDoubles", "IME", kKao, {"(・∀・)", "(´ー｀)", "(・∀・)"}},
        FaceCase{"LowerCaseFormatFindsNothing", "ime", kKao, {}},
        FaceCase{"WxgEmptyFaceFieldAddsNothing", "WXG", "かお\ta:n\r\nかお\t:n\r\nかお\tb:n\r\n", {"a", "b"}},
        FaceCase{"CommentAfterEntryAddsNothing", "WXG", "かお\ta:n\r\n;x\r\n\r\n", {"a"}}),
    [](const testing::TestParamInfo<FaceCase>& test) { return std::string(test.param.name); });

TEST_F(MainFormTest, EmptyFacePathKeepsFaceList)
{
    start(kBunrui, kKao);
    // With no path there is nothing to read, and the faces of いぬ stay although ねこ is now current.
    // A path to a missing file differs: it gives an error and empties the list, as the next test
    // shows.
    KaoFile = "";
    click(MainForm->YomiLB, 2);
    EXPECT_EQ(entries(MainForm->KaoLB), Strings{"U・ｪ・U"});
}

TEST_F(MainFormTest, MissingFaceFileShowsErrorAndEndsChain)
{
    start(kBunrui, kKao);
    // Starting from その他, where Delete is off, lets the last check see it switched on. The click on
    // B fills the readings and sets the buttons before the face file fails, so only the faces are
    // missing.
    click(MainForm->BunruiLB, 2);
    ASSERT_FALSE(MainForm->DeleteBtn->isEnabled());
    KaoFile = dir.file("gone.txt");
    click(MainForm->BunruiLB, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Error);
    EXPECT_EQ(messages[0].text, QStringLiteral("ﾌｧｲﾙが見つかりません."));
    EXPECT_EQ(messages[0].caption, Application::Title());
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"いぬ", "うさぎ", "ねこ"}));
    EXPECT_EQ(MainForm->KaoLB->count(), 0);
    EXPECT_TRUE(MainForm->DeleteBtn->isEnabled()) << "set for B before the faces were read";
}

TEST_F(MainFormTest, ReloadFromMissingFileEmptiesEveryList)
{
    start(kBunrui, kKao);
    BunruiFile = dir.file("none.bnr");
    MainForm->LoadBunruiList(BunruiFile);
    EXPECT_EQ(MainForm->BunruiLB->count(), 0);
    EXPECT_EQ(MainForm->YomiLB->count(), 0);
    EXPECT_EQ(MainForm->KaoLB->count(), 0);
    // Looking for a missing category file must not create it.
    EXPECT_FALSE(exists(BunruiFile));
    // No face of the old file is left to copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    MainForm->KaoLBDblClick(MainForm->KaoLB);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// An empty face (no second TAB in the line) copies nothing.
TEST_F(MainFormTest, DoubleClickOnEmptyFaceLeavesClipboard)
{
    start("[Sections]\r\nS=\r\n\r\n[S]\r\nかお=\r\n", "かお\t" + std::string(300, 'x') + "\r\n");
    ASSERT_EQ(MainForm->KaoLB->count(), 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    doubleClick(MainForm->KaoLB, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// Switching to another program and back does not load again; coming back
// from one of the program's own windows does.
TEST_F(MainFormTest, FailedFirstLoadWaitsForAReturnFromADialog)
{
    // start writes to kaoPath and not to this name, so the first load meets a missing file and
    // gives the one message.
    KaoFile = dir.file("late.txt");
    start(kBunrui, "");
    ASSERT_EQ(messages.size(), 1u);
    writeBytes(KaoFile, sjis(kKao));

    QWidget own;
    own.show();
    own.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&own));
    MainForm->ApplicationDeactivated(); // the focus went on to another program
    MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    EXPECT_EQ(MainForm->KaoLB->count(), 0) << "loaded on a return from another program";

    // The same way back as before, but without the call to ApplicationDeactivated, so this time it
    // counts as a return from the program's own window and the faces are loaded.
    own.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&own));
    MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    EXPECT_EQ(entries(MainForm->KaoLB), Strings{"U・ｪ・U"});
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MainFormTest, CategoryWithoutReadingsEmptiesOtherLists)
{
    // Empty is named under [Sections] but has no section of its own. Choosing it must also clear
    // the faces left from B.
    start("[Sections]\r\nB=\r\nEmpty=\r\n\r\n[B]\r\nかお=\r\n", kKao);
    click(MainForm->BunruiLB, 1);
    EXPECT_EQ(MainForm->YomiLB->count(), 0);
    EXPECT_EQ(MainForm->YomiLB->itemIndex(), -1);
    EXPECT_EQ(MainForm->KaoLB->count(), 0);
}

TEST_F(MainFormTest, FailedFirstLoadIsTriedAgainAfterADialog)
{
    KaoFile = dir.file("late.txt");
    start(kBunrui, "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("ﾌｧｲﾙが見つかりません."));

    // The error box's own closing does not count as a return from a dialog.
    Application::guard([] { MainForm->FormActivate(MainForm); });
    // The file is still missing, so this further try ends in a second message.
    EXPECT_EQ(messages.size(), 2u);

    writeBytes(KaoFile, sjis(kKao));
    answerDialog(TModalDialog::mrOk);
    MainForm->About1->trigger();
    Application::guard([] { MainForm->FormActivate(MainForm); });
    EXPECT_EQ(entries(MainForm->KaoLB), Strings{"U・ｪ・U"});
    // Emptied after the load has succeeded: a further activation that read it again would lose the
    // three categories.
    writeBytes(bunruiPath, "");
    Application::guard([] { MainForm->FormActivate(MainForm); });
    EXPECT_EQ(MainForm->BunruiLB->count(), 3) << "loaded again after a successful load";
}

TEST_F(MainFormTest, EveryWayOfClosingAsksFirst)
{
    start(kBunrui, kKao);
    answerDialog(TModalDialog::mrCancel);
    MainForm->Exit2->trigger();
    EXPECT_TRUE(MainForm->isVisible());
    answerDialog(TModalDialog::mrCancel);
    EXPECT_FALSE(MainForm->close()); // the close box and Alt+F4 end here too
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"B", "A", "その他"}));
    answerDialog(TModalDialog::mrOk);
    MainForm->Exit2->trigger();
    EXPECT_FALSE(MainForm->isVisible());
    // Three ways tried, three questions: neither a refused nor an accepted close asks twice.
    EXPECT_EQ(dialogsShown, 3);
}

// Help runs the desktop's xdg-open on the page beside the program; where
// that opens nothing (none there, or "no method available"), the program's
// own window shows the page, its file in the title. One still running after
// a while counts as opened: it may be the browser.
TEST_F(MainFormTest, HelpOpensThePageOrShowsItInAWindowOfItsOwn)
{
    start(kBunrui, kKao);
    const QString page = QString::fromStdString(ProgramDirectory() + "html/Nikoriba.htm");
    const std::filesystem::path bin = std::filesystem::path(dir.path()) / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path args = std::filesystem::path(dir.path()) / "args";
    const QByteArray path = qgetenv("PATH");
    // The path of sleep is looked up here, while PATH is still the real one, because the script
    // runs with the narrowed PATH. exec puts sleep in the shell's place, so the process the
    // program started is the one that keeps running.
    const struct {
        std::string name;
        std::string script; // empty: no xdg-open at all
        bool ownWindow;
    } cases[] = {
        {"opened", "exit 0", false},
        {"no method available", "exit 3", true},
        {"no xdg-open", "", true},
        {"a browser still running",
         "exec " + QStandardPaths::findExecutable(QStringLiteral("sleep")).toStdString() + " 30",
         false},
    };
    for (const auto& c : cases) {
        // Script and arguments of the case before are removed, so that neither can make this one
        // pass. The window it may have left open is closed below for the same reason.
        std::filesystem::remove(bin / "xdg-open");
        std::filesystem::remove(args);
        if (!c.script.empty()) {
            writeBytes((bin / "xdg-open").string(),
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() + "'\n" + c.script + "\n");
            std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        }
        if (THelpPage* shown = MainForm->findChild<THelpPage*>())
            shown->close();
        // Only the test's folder is searched, so a real xdg-open on the machine is not found and
        // no browser opens. PATH is put back as soon as the action returns.
        qputenv("PATH", QByteArray::fromStdString(bin.string()));
        MainForm->Help1->trigger();
        qputenv("PATH", path);
        QElapsedTimer asked;
        asked.start();
        // Told once it ended, or once it ran long enough.
        const auto ownWindowShown = [] {
            const THelpPage* shown = MainForm->findChild<THelpPage*>();
            return shown && shown->isVisible();
        };
        // The wait ends when the own window shows, when no process is left, or 500 ms after the
        // limit for one still running. That last condition ends the case with sleep, well inside
        // the timeout of 2000 ms past the limit.
        QTRY_VERIFY_WITH_TIMEOUT(ownWindowShown() || MainForm->findChildren<QProcess*>().isEmpty()
                                     || asked.elapsed() > DesktopOpen::StillRunningMs + 500,
                                 DesktopOpen::StillRunningMs + 2000);
        const THelpPage* window = MainForm->findChild<THelpPage*>();
        EXPECT_EQ(window && window->isVisible(), c.ownWindow) << c.name;
        if (c.ownWindow) {
            EXPECT_TRUE(window->windowTitle().contains(page)) << c.name;
            EXPECT_EQ(window->Browser->source(), QUrl::fromLocalFile(page)) << c.name;
        }
        if (!c.script.empty()) {
            // The script writes each argument on a line of its own, so this also proves that the
            // page's file URL was the only one.
            EXPECT_EQ(readBytes(args.string()), QUrl::fromLocalFile(page).toString().toStdString() + "\n")
                << c.name;
        }
        EXPECT_TRUE(messages.empty()) << c.name;
    }
}

TEST_F(MainFormTest, FailureOfNoKnownKindIsShownInJapanese)
{
    // An int is no std::exception and carries no text, so guard has to supply one; it returns
    // false as the sign of failure.
    EXPECT_FALSE(Application::guard([] { throw 42; }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Error);
    EXPECT_EQ(messages[0].text, QStringLiteral("不明なｴﾗｰです."));
}

// The stop is added after a letter, as in the first text; one ending in a bracket or already in a
// stop stays as it is. No forms are needed, hence no fixture.
TEST(Application, ErrorTextGetsFullStopAfterLetters)
{
    EXPECT_EQ(Application::MessageText(std::runtime_error("ﾌｧｲﾙが見つかりません")),
              QStringLiteral("ﾌｧｲﾙが見つかりません."));
    EXPECT_EQ(Application::MessageText(std::runtime_error("I/O ｴﾗｰ (5)")), QStringLiteral("I/O ｴﾗｰ (5)"));
    EXPECT_EQ(Application::MessageText(std::runtime_error("done.")), QStringLiteral("done."));
    EXPECT_EQ(Application::Title(), QStringLiteral("ui_tests"));
}

TEST_F(MainFormTest, LayoutAsDesigned)
{
    start(kBunrui, kKao);
    EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("ニコリバ"));
    EXPECT_EQ(MainForm->Splitter->handleWidth(), 3);
    EXPECT_EQ(MainForm->centralWidget()->size(), QSize(415, 231));
    const QList<int> before = MainForm->Splitter->sizes();
    MainForm->resize(MainForm->width() + 100, MainForm->height());
    // The splitter gets its new sizes while pending events are handled. All 100 pixels must go to
    // the middle list, the outer two keeping their widths.
    QCoreApplication::processEvents();
    const QList<int> after = MainForm->Splitter->sizes();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1] + 100);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(MainForm->YomiLB->toolTip(), QStringLiteral("Drag&Dropで分類移動"));
    EXPECT_EQ(MainForm->BunruiLB->itemRect(0).height(), 12);
    MainForm->BunruiLB->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), MainForm->YomiLB);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), MainForm->KaoLB);
}

TEST_F(MainFormTest, AnEmptyFaceListOfAFileInAnotherFormatIsToldOncePerFile)
{
    FepKind = "IME";
    writeBytes(bunruiPath, sjis(kBunrui));
    // Written as raw UTF-16 and shown with showMain, because start would turn the text into
    // Shift_JIS. The readings still appear, as they come from the category file.
    writeBytes(kaoPath, utf16File(u"いぬ\tU・ｪ・U\t顔文字\r\nねこ\t(=^・^=)\t顔文字\r\n"));
    showMain();
    ASSERT_EQ(entries(MainForm->YomiLB), (Strings{"いぬ", "うさぎ", "ねこ"}));
    EXPECT_EQ(MainForm->KaoLB->count(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Information);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("UTF-16"))) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("「Mozc」")));
    EXPECT_TRUE(messages[0].text.contains(QString::fromStdString(kaoPath)));
    // Once for the file: other readings and another look say nothing more.
    click(MainForm->YomiLB, 2);
    click(MainForm->YomiLB, 1);
    MainForm->BunruiLB->setItemIndex(1);
    click(MainForm->BunruiLB, 1);
    EXPECT_EQ(messages.size(), 1u);

    // The file changed: told again, for what it is now.
    writeBytes(kaoPath, sjis("いぬ\tU・ｪ・U\t顔文字\nねこ\t(=^・^=)\t顔文字\n"));
    click(MainForm->BunruiLB, 0);
    click(MainForm->YomiLB, 1);
    EXPECT_EQ(MainForm->KaoLB->count(), 0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("LF"))) << messages[1].text.toStdString();

    // A file in its format has readings without faces, and says nothing.
    writeBytes(kaoPath, sjis("いぬ\tU・ｪ・U\t顔文字\r\n"));
    click(MainForm->YomiLB, 2);
    click(MainForm->YomiLB, 1);
    EXPECT_EQ(MainForm->KaoLB->count(), 0);
    EXPECT_EQ(messages.size(), 2u);
}

} // namespace
