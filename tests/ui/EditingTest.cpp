/*
 * Drives the category commands of the main window (add, rename, delete, reorder and drop) against
 * a real code page 932 file, and compares the list on screen, the sections in the file and the
 * messages shown. A test loads a category file and a face file, queues its answers to the dialogs
 * and message boxes it expects, and only then triggers the command, because the dialog asks for
 * its answer while the command runs. Later groups make the write fail, or change the file through
 * a second collection, to check that the screen and the file still agree.
 */
#include "core/bunrui/BunruiCollection.h"
#include "core/ini/IniFile.h"
#include "core/io/FileLock.h"
#include "core/settings/Settings.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/ui/FormsFixture.h"
#include "ui/base/Application.h"
#include "ui/base/SjisCodec.h"
#include "ui/forms/BunruiMakeUnit.h"
#include "ui/forms/BunruiNameUnit.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/FileDialog.h"
#include "ui/widgets/ListBox.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Strings = std::vector<std::string>;

// Adds the category name dialog to the forms fixture. Tests read back what the dialog showed
// through the two vectors, which grow by one entry per opened dialog.
class EditingTest : public FormsFixture
{
protected:
    // Answers the category name dialog with a name typed and OK.
    void typeName(const QString& text, int result = TModalDialog::mrOk)
    {
        // Nothing is typed yet: the lambda waits until a command opens the dialog, so it holds
        // text and result by value. Several calls in a row queue up and are used in order, one per
        // dialog.
        answerDialog([this, text, result](TModalDialog& dialog) {
            captions.push_back(dialog.windowTitle());
            // Must be read before setText below, which overwrites the name the dialog opened with.
            shownNames.push_back(BunruiNameDlg->BunruiName->text());
            BunruiNameDlg->BunruiName->setText(text);
            return result;
        });
    }

    std::vector<QString> captions;
    std::vector<QString> shownNames;
};

// C is listed but has no section of its own, わらい is filed under both その他 and A, and the readings
// of A are not in kana order. Tests below depend on these three facts.
const std::string kFile = "[Sections]\r\nその他=\r\nA=\r\nB=\r\nC=\r\n\r\n"
                          "[その他]\r\nわらい=\r\n\r\n"
                          "[A]\r\nねこ=\r\nいぬ=\r\nわらい=\r\n\r\n"
                          "[B]\r\nかお=\r\n";
// The readings are out of kana order here too, so a sorted list on screen differs from the order
// of this file.
const std::string kKao = "いぬ\tU・ｪ・U\tn\r\nねこ\t(=^・^=)\tn\r\nかお\t(・∀・)\tn\r\nわらい\t(^o^)\tn\r\n";

// With B selected at row 2, the new category takes row 2 and B moves to row 3. The selected index
// has to follow B, and the readings on display stay those of B.
TEST_F(EditingTest, AddGoesBeforeSelectedCategoryWhichStaysSelected)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 2);
    const Strings readings = entries(MainForm->YomiLB);
    typeName(QStringLiteral("新規"));
    MainForm->AddBtn->trigger();
    EXPECT_EQ(captions, std::vector<QString>{QStringLiteral("分類追加")});
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "A", "新規", "B", "C"}));
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 3);
    EXPECT_EQ(entries(MainForm->YomiLB), readings);
    EXPECT_EQ(section("Sections"), (Strings{"その他", "A", "新規", "B", "C"}));
    EXPECT_EQ(section("新規"), Strings{});
    EXPECT_TRUE(messages.empty());
}

// Uses showMain instead of start, so there is no category file yet. The add creates it, and the
// new entry does not become selected.
TEST_F(EditingTest, AddToEmptyListCreatesFile)
{
    showMain();
    ASSERT_FALSE(exists(bunruiPath));
    typeName(QStringLiteral("最初"));
    MainForm->AddBtn->trigger();
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"最初"});
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), -1);
    EXPECT_EQ(readBytes(bunruiPath), sjis("[Sections]\r\n最初=\r\n"));
}

// One name that both add and rename must refuse, with the kind of message expected.
struct RefusedName {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup; without it, a failing case would be
    // printed as raw bytes.
    friend void PrintTo(const RefusedName& c, std::ostream* os) { *os << c.name; }
    QString text;
    bool duplicate; // else refused for what it holds
};

class RefusedNameTest : public EditingTest, public testing::WithParamInterface<RefusedName>
{};

// The same name is tried twice, first as a new category and then as the new name of A, so two
// errors are expected and the file must stay byte for byte the same.
TEST_P(RefusedNameTest, ChangesNothing)
{
    start(kFile, kKao);
    const std::string before = readBytes(bunruiPath);
    typeName(GetParam().text);
    MainForm->AddBtn->trigger();
    click(MainForm->BunruiLB, 1);
    typeName(GetParam().text);
    MainForm->RenameBtn->trigger();
    ASSERT_EQ(messages.size(), 2u);
    for (const MessageBox::Request& message : messages) {
        EXPECT_EQ(message.kind, MessageBox::Error);
        EXPECT_EQ(message.caption, QStringLiteral("ｴﾗｰ"));
        // For names refused because of their content the exact wording is left open; it only must
        // not claim that the name is already registered.
        if (GetParam().duplicate)
            EXPECT_EQ(message.text, QStringLiteral("既に登録されています。"));
        else
            EXPECT_NE(message.text, QStringLiteral("既に登録されています。"));
    }
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "A", "B", "C"}));
    EXPECT_EQ(readBytes(bunruiPath), before);
}

// An equals sign, brackets or a leading semicolon would be read back as INI syntax, and Sections
// is the section that holds the category list itself. In ねこ〜♥ the wave dash has a code page 932
// counterpart but the heart has none, so the whole name is refused.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedNameTest,
    testing::Values(RefusedName{"SameName", QStringLiteral("B"), true},
                    RefusedName{"OtherCase", QStringLiteral("b"), true},
                    RefusedName{"Sonota", QStringLiteral("その他"), true},
                    RefusedName{"Unencodable", QStringLiteral("犬🐶"), false},
                    RefusedName{"LookAlikeBesideUnencodable", QStringLiteral("ねこ〜♥"), false},
                    RefusedName{"Equals", QStringLiteral("a=b"), false},
                    RefusedName{"Brackets", QStringLiteral("[x]"), false},
                    RefusedName{"Control", QStringLiteral("a\tb"), false},
                    RefusedName{"CommentMark", QStringLiteral(";x"), false},
                    RefusedName{"SectionsName", QStringLiteral("Sections"), false}),
    [](const testing::TestParamInfo<RefusedName>& test) { return std::string(test.param.name); });

// ａｂｃ matches ＡＢＣ and is refused, while half-width ABC and katakana カオ count as new names beside
// ＡＢＣ and かお. Folding width or kana type as well as case would break this.
TEST_F(EditingTest, DuplicateTestIgnoresCaseOnly)
{
    start("[Sections]\r\nＡＢＣ=\r\nかお=\r\n", "");
    for (const char* name : {"ａｂｃ", "ABC", "カオ"})
        typeName(QString::fromUtf8(name));
    for (int i = 0; i < 3; ++i)
        MainForm->AddBtn->trigger();
    ASSERT_EQ(messages.size(), 1u) << "full-width letters differ only in case";
    // Each new name goes before the selected ＡＢＣ.
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"ABC", "カオ", "ＡＢＣ", "かお"}));
}

// A cancelled dialog is ignored even though text was typed, and OK with an empty name does nothing
// and shows no error.
TEST_F(EditingTest, CancelAndEmptyNameChangeNothing)
{
    start(kFile, kKao);
    const std::string before = readBytes(bunruiPath);
    typeName(QStringLiteral("X"), TModalDialog::mrCancel);
    MainForm->AddBtn->trigger();
    typeName(QString());
    MainForm->AddBtn->trigger();
    click(MainForm->BunruiLB, 1);
    typeName(QStringLiteral("Y"), TModalDialog::mrCancel);
    MainForm->RenameBtn->trigger();
    EXPECT_EQ(readBytes(bunruiPath), before);
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "A", "B", "C"}));
    EXPECT_TRUE(messages.empty());
}

// No and Cancel must both leave the category alone; only Yes deletes it.
TEST_F(EditingTest, DeleteRefilesReadingsUnderSonota)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    for (const int answer : {MessageBox::mrNo, MessageBox::mrCancel}) {
        answerMessage(answer);
        MainForm->DeleteBtn->trigger();
    }
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "A", "B", "C"}));
    answerMessage(MessageBox::mrYes);
    MainForm->DeleteBtn->trigger();
    // One confirmation per trigger, so the last one is at index 2.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].kind, MessageBox::Confirmation);
    EXPECT_EQ(messages[2].text, QStringLiteral("Aを削除していいですか？"));
    EXPECT_EQ(messages[2].caption, QStringLiteral("確認"));
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "B", "C"}));
    // The index stays 1, which is now B, so the reading list must have been reloaded to show かお.
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 1);
    EXPECT_EQ(entries(MainForm->YomiLB), Strings{"かお"});
    // その他 already held わらい, so only ねこ and いぬ are appended, in the order they had in the file
    // under A.
    EXPECT_EQ(section("その他"), (Strings{"わらい", "ねこ", "いぬ"}));
    EXPECT_EQ(section("A"), Strings{});
    EXPECT_EQ(section("Sections"), (Strings{"その他", "B", "C"}));
    EXPECT_EQ(readBytes(bunruiPath).find(sjis("[A]")), std::string::npos);
}

// Deleting the last row moves the selection up to A at row 0; deleting that one too leaves nothing
// selected to show, so the reading and face lists must be emptied.
TEST_F(EditingTest, DeleteLastAndOnlyEntries)
{
    start("[Sections]\r\nA=\r\nB=\r\n\r\n[A]\r\nいぬ=\r\n", kKao);
    click(MainForm->BunruiLB, 1);
    answerMessage(MessageBox::mrYes);
    MainForm->DeleteBtn->trigger();
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 0);
    EXPECT_EQ(entries(MainForm->YomiLB), Strings{"いぬ"});
    answerMessage(MessageBox::mrYes);
    MainForm->DeleteBtn->trigger();
    EXPECT_EQ(MainForm->BunruiLB->count(), 0);
    EXPECT_EQ(MainForm->YomiLB->count(), 0) << "readings of no listed category";
    EXPECT_EQ(MainForm->KaoLB->count(), 0);
    EXPECT_EQ(section("Sections"), Strings{});
    EXPECT_EQ(section("その他"), Strings{"いぬ"}) << "refiled although その他 is not listed";
}

// The file lists A as ねこ, いぬ, わらい, but the renamed section is written as いぬ, ねこ, わらい, the order on
// screen.
TEST_F(EditingTest, RenameMovesReadingsInListOrder)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    typeName(QStringLiteral("動物"));
    MainForm->RenameBtn->trigger();
    EXPECT_EQ(captions, std::vector<QString>{QStringLiteral("分類名称変更")});
    EXPECT_EQ(shownNames, std::vector<QString>{QStringLiteral("A")});
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "動物", "B", "C"}));
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 1);
    EXPECT_EQ(section("動物"), (Strings{"いぬ", "ねこ", "わらい"}));
    EXPECT_EQ(readBytes(bunruiPath).find("[A]"), std::string::npos);
    EXPECT_EQ(section("Sections"), (Strings{"その他", "動物", "B", "C"}));

    // The next add starts with the name left in the field.
    typeName(QStringLiteral("別"));
    MainForm->AddBtn->trigger();
    EXPECT_EQ(shownNames.back(), QStringLiteral("動物"));
}

// C has no section in the file, and renaming it must not create an empty one.
TEST_F(EditingTest, RenameEmptyCategoryWritesNoSection)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 3);
    typeName(QStringLiteral("D"));
    MainForm->RenameBtn->trigger();
    EXPECT_EQ(readBytes(bunruiPath).find("[D]"), std::string::npos);
    EXPECT_EQ(section("Sections"), (Strings{"その他", "A", "B", "D"}));
}

TEST_F(EditingTest, WriteFailureIsShownAndScreenStaysWithFile)
{
    start(kFile, kKao);
    // Changed after loading, so the list still shows kFile while the next write goes to a
    // directory that does not exist.
    BunruiFile = dir.file("missing/Kao.bnr");
    typeName(QStringLiteral("新規"));
    MainForm->AddBtn->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromStdString(BunruiFile + " に書き込めません."));
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "A", "B", "C"}));
    EXPECT_FALSE(exists(FileLock::lockPathFor(BunruiFile)));
}

} // namespace

namespace {

// One command to run while writing fails. It takes the base fixture because FailedEditTest,
// declared below, itself needs this type as its parameter.
struct FailedEdit {
    const char* name;
    friend void PrintTo(const FailedEdit& c, std::ostream* os) { *os << c.name; }
    std::function<void(EditingTest&)> edit;
};

// Makes the two protected helpers public, since the lambdas in the case list are not members. They
// may cast the fixture down to this class because the test passes itself.
class FailedEditTest : public EditingTest, public testing::WithParamInterface<FailedEdit>
{
public:
    using EditingTest::answerMessage;
    using EditingTest::typeName;
};

// A full disk, for root too: every replacement of the file fails. The file
// and the screen stay as they were, the user's selection included.
TEST_P(FailedEditTest, ShowsErrorAndKeepsFileAndScreen)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    click(MainForm->YomiLB, 1);
    const std::string before = readBytes(bunruiPath);
    {
        // Half the current size is too little for a rewritten file of about the same length. The
        // block ends the limit before the checks run.
        FileSizeLimit limit(before.size() / 2);
        GetParam().edit(*this);
    }
    ASSERT_FALSE(messages.empty());
    // The last message is the one to look at, because Delete shows its confirmation first.
    EXPECT_EQ(messages.back().text, QString::fromStdString(bunruiPath + " に書き込めません."));
    EXPECT_EQ(readBytes(bunruiPath), before);
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "A", "B", "C"}));
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 1);
    EXPECT_TRUE(MainForm->DeleteBtn->isEnabled());
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"いぬ", "ねこ", "わらい"}));
    EXPECT_EQ(MainForm->YomiLB->itemIndex(), 1);
    // The face still belongs to ねこ, the reading at row 1, so a failed command must not reset the
    // selection in the reading list either.
    EXPECT_EQ(entries(MainForm->KaoLB), Strings{"(=^・^=)"});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FailedEditTest,
    testing::Values(FailedEdit{"Add",
                               [](EditingTest& fixture) {
                                   static_cast<FailedEditTest&>(fixture).typeName(QStringLiteral("新規"));
                                   MainForm->AddBtn->trigger();
                               }},
                    FailedEdit{"Delete",
                               [](EditingTest& fixture) {
                                   static_cast<FailedEditTest&>(fixture).answerMessage(MessageBox::mrYes);
                                   MainForm->DeleteBtn->trigger();
                               }},
                    FailedEdit{"Rename",
                               [](EditingTest& fixture) {
                                   static_cast<FailedEditTest&>(fixture).typeName(QStringLiteral("動物"));
                                   MainForm->RenameBtn->trigger();
                               }},
                    FailedEdit{"MoveReadings",
                               [](EditingTest&) {
                                   TListBox* yomi = MainForm->YomiLB;
                                   yomi->setSelected(2, true);
                                   const QPoint at = MainForm->BunruiLB->itemRect(2).center();
                                   // The handler is called directly, not through an action, so
                                   // guard wraps it; the failure is then expected in messages as
                                   // with the other commands.
                                   Application::guard(
                                       [&] { MainForm->BunruiLBDragDrop(yomi, at.x(), at.y()); });
                               }},
                    FailedEdit{"Reorder",
                               [](EditingTest&) {
                                   const QPoint at = MainForm->BunruiLB->itemRect(3).center();
                                   Application::guard([&] {
                                       // The source tells the handler what is dropped: the
                                       // category list itself means a reorder, the reading list
                                       // means moving readings.
                                       MainForm->BunruiLBDragDrop(MainForm->BunruiLB, at.x(), at.y());
                                   });
                               }}),
    [](const testing::TestParamInfo<FailedEdit>& test) { return std::string(test.param.name); });

} // namespace

namespace {

// A failed drop must not leave a neighbour selected: a delete after it
// would act on a category the user never chose.
TEST_F(EditingTest, FailedReorderLeavesTheChosenCategorySelected)
{
    // Nothing is clicked here: row 0, X, is selected after loading. Its neighbour is その他, and the
    // drop goes onto Y at row 2.
    start("[Sections]\r\nX=\r\nその他=\r\nY=\r\n\r\n[その他]\r\nわらい=\r\n\r\n[X]\r\nねこ=\r\n", kKao);
    const std::string before = readBytes(bunruiPath);
    {
        FileSizeLimit limit(before.size() / 2);
        const QPoint at = MainForm->BunruiLB->itemRect(2).center();
        Application::guard([&] { MainForm->BunruiLBDragDrop(MainForm->BunruiLB, at.x(), at.y()); });
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 0);
    // The limit is gone by now, so this delete goes through. The question has to name X, and its
    // ねこ has to arrive under その他.
    answerMessage(MessageBox::mrYes);
    MainForm->DeleteBtn->trigger();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("Xを削除していいですか？"));
    EXPECT_EQ(section("その他"), (Strings{"わらい", "ねこ"}));
}

TEST_F(EditingTest, NamesWhoseBytesLookLikeBracketsAreTaken)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    // In code page 932 the second byte of ー is 0x5B, an opening bracket, and that of ゾ is 0x5D, a
    // closing one. A check that scans bytes instead of characters would refuse these names. The
    // first two are used by the adds, the third renames A.
    for (const char* name : {"ゲーム", "ハート", "ゾウ"})
        typeName(QString::fromUtf8(name));
    MainForm->AddBtn->trigger();
    MainForm->AddBtn->trigger();
    MainForm->RenameBtn->trigger();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "ゲーム", "ハート", "ゾウ", "B", "C"}));
    EXPECT_EQ(section("Sections"), (Strings{"その他", "ゲーム", "ハート", "ゾウ", "B", "C"}));
    EXPECT_EQ(section("ゾウ"), (Strings{"いぬ", "ねこ", "わらい"}));
}

TEST_F(EditingTest, LookAlikesInputMethodsTypeAreStoredAsTheirCodePage932Forms)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 3);
    typeName(QStringLiteral("ねこ〜")); // WAVE DASH, as Mozc types "~"
    MainForm->AddBtn->trigger();
    typeName(QStringLiteral("−¢£¬‖")); // C, still selected, renamed
    MainForm->RenameBtn->trigger();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "A", "B", "ねこ～", "－￠￡￢∥"}));
    const std::string bytes = readBytes(bunruiPath);
    // The bytes are compared as well, since 0x8160 is what the typed wave dash must become; on
    // screen it reads back as the full-width tilde.
    EXPECT_NE(bytes.find("\r\n\x82\xCB\x82\xB1\x81\x60=\r\n"), std::string::npos); // ねこ～
    EXPECT_NE(bytes.find("\r\n\x81\x7C\x81\x91\x81\x92\x81\xCA\x81\x61=\r\n"), std::string::npos);

    // The two spellings are one name.
    typeName(QStringLiteral("ねこ～"));
    MainForm->AddBtn->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("既に登録されています。"));
    EXPECT_EQ(readBytes(bunruiPath), bytes);
}

// With the face file missing, selecting その他 fails while loading faces;
// 削除 and 名称変更 must be off all the same, and the commands refuse it.
TEST_F(EditingTest, CatchAllCannotBeDeletedWhenFacesFailToLoad)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    // A was selected first, so both buttons are on at this point. If they were updated only after
    // the faces had loaded, they would stay on for その他.
    KaoFile = dir.file("gone.txt");
    click(MainForm->BunruiLB, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(MainForm->DeleteBtn->isEnabled());
    EXPECT_FALSE(MainForm->RenameBtn->isEnabled());
    const std::string before = readBytes(bunruiPath);
    // Triggering a disabled action does nothing, so the handlers are called directly to show that
    // they refuse その他 themselves.
    MainForm->DeleteBtnClick(MainForm->DeleteBtn);
    MainForm->RenameBtnClick(MainForm->RenameBtn);
    EXPECT_EQ(messages.size(), 1u) << "no confirmation, no name dialog";
    EXPECT_EQ(readBytes(bunruiPath), before);
}

// Another copy of the program changes the file behind the window; each edit
// here keeps what it did.
TEST_F(EditingTest, EditsKeepWhatAnotherCopyDid)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 2);
    BunruiCollection other(bunruiPath);
    // Changes the file only; the window still shows ねこ under A. Names passed to the collection are
    // code page 932 bytes.
    ASSERT_EQ(other.MoveYomi(sjis("A"), sjis("B"), {sjis("ねこ")}).outcome, BunruiCollection::Outcome::Done);
    ASSERT_EQ(other.AddBunrui(sjis("悲しみ"), "").outcome, BunruiCollection::Outcome::Done);

    typeName(QStringLiteral("動物"));
    MainForm->RenameBtn->trigger();
    EXPECT_EQ(section("動物"), (Strings{"かお", "ねこ"})) << "the reading filed by the other copy moved too";
    typeName(QStringLiteral("新規"));
    MainForm->AddBtn->trigger();
    // 新規 goes before the selected 動物, and 悲しみ, which this window had not listed before its own
    // edits, is kept.
    EXPECT_EQ(section("Sections"), (Strings{"その他", "A", "新規", "動物", "C", "悲しみ"}));
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "A", "新規", "動物", "C", "悲しみ"}));
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 3);

    // The other copy deletes the category this window shows, then a drop
    // onto it is refused by the file, and the window shows the file's list.
    ASSERT_EQ(other.DeleteBunrui(sjis("C")).outcome, BunruiCollection::Outcome::Done);
    // Row 4 is C in the window's outdated list. The point has to be taken before the drop, which
    // reloads the list without C.
    const QPoint at = MainForm->BunruiLB->itemRect(4).center();
    MainForm->YomiLB->setSelected(0, true);
    MainForm->BunruiLBDragDrop(MainForm->YomiLB, at.x(), at.y());
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "A", "新規", "動物", "悲しみ"}));
    EXPECT_EQ(section("動物"), (Strings{"かお", "ねこ"}));
    EXPECT_EQ(section("C"), Strings{});
}

} // namespace

namespace {

// Choosing the file already on display empties its categories, so the window must reload although
// the path is the same.
TEST_F(EditingTest, NewFileOverTheOneOnDisplayIsShown)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 2);
    TFileDialog::setTestHandler([this](TFileDialog& dialog) {
        dialog.FileName = QString::fromStdString(bunruiPath);
        return true;
    });
    // Presses the real OK button and returns 0, where typeName returns a result such as mrOk.
    answerDialog([](TModalDialog&) {
        OKBottomDlg->OKBtn->click();
        return 0;
    });
    MainForm->N6->trigger();
    // The handler is set on the class, not on one dialog, and captures this test, so it has to be
    // removed before the fixture is destroyed.
    TFileDialog::setTestHandler({});
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"その他"});
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 0);
    // No category claims a reading any more, so the four from the face file appear under その他, in
    // kana order.
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"いぬ", "かお", "ねこ", "わらい"}));
    EXPECT_FALSE(MainForm->DeleteBtn->isEnabled());
}

} // namespace
