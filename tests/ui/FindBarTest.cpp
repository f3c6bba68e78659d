// The find bar: opening and closing it, what typing finds, copying from it,
// showing a result in the three lists, and the recent faces.
#include "ui/widgets/FindBar.h"

#include "core/kaofile/Face.h"
#include "core/settings/Settings.h"
#include "core/state/RecentFaces.h"
#include "tests/ui/FindCollection.h"
#include "tests/ui/FormsFixture.h"
#include "ui/base/MessageBox.h"
#include "ui/forms/Forms.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/main/FindBarController.h"
#include "ui/widgets/ListBox.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <ostream>

namespace {

using Strings = std::vector<std::string>;

using FindCollection::kBunrui;
using FindCollection::kKao;

class FindBarTest : public FormsFixture
{
protected:
    void openBar()
    {
        QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(MainForm->FindBar->isVisible());
    }
    // As an input method hands over what was typed: committed text.
    void type(const QString& text)
    {
        MainForm->FindBar->FindEdt->clear();
        QInputMethodEvent committed;
        committed.setCommitString(text);
        QCoreApplication::sendEvent(MainForm->FindBar->FindEdt, &committed);
    }
    static Strings results() { return findResults(); }
    // The middle of a result row on screen.
    static QPoint rowCentre(int row)
    {
        const QTreeView* list = MainForm->FindBar->ResultLV;
        return list->visualRect(list->model()->index(row, 0)).center();
    }
    static std::string clipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }
    // The recent faces as the file holds them, without their readings.
    static Strings recentFaces()
    {
        Strings faces;
        for (const Face& entry : RecentFaces(RecentFaces::DefaultPath()).Load())
            faces.push_back(entry.kao);
        return faces;
    }
};

TEST_F(FindBarTest, HiddenUntilAskedForAndTheMenuGainsItsItemsAtTheEnd)
{
    start(kBunrui, kKao);
    EXPECT_FALSE(MainForm->FindBar->isVisible());
    const QList<QAction*> items = MainForm->ConfigMenu->actions();
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(items[0], MainForm->N1);
    EXPECT_EQ(items[1], MainForm->N6);
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(MainForm->FindBtn->text(), QStringLiteral("検索(&S)"));
    EXPECT_EQ(MainForm->FindBtn->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(MainForm->ClearRecentBtn->text(), QStringLiteral("履歴を消去(&R)"));

    MainForm->KaoLB->setFocus();
    const int height = MainForm->height();
    openBar();
    EXPECT_TRUE(MainForm->FindBar->FindEdt->hasFocus());
    EXPECT_GT(MainForm->height(), height);
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Escape);
    EXPECT_FALSE(MainForm->FindBar->isVisible());
    EXPECT_TRUE(MainForm->KaoLB->hasFocus());
    EXPECT_EQ(MainForm->height(), height);
}

TEST_F(FindBarTest, FindsReadingsInAnyKanaWidthOrCaseAndFacesAsTyped)
{
    start(kBunrui, kKao);
    openBar();
    // Equal first, then starting with it, then containing it; the face
    // alone last.
    for (const QString& query : {QStringLiteral("ねこ"), QStringLiteral("ネコ"), QStringLiteral("ﾈｺ")}) {
        type(query);
        EXPECT_EQ(
            results(),
            (Strings{
                "(=^・^=)|ねこ|ねこ科", "ﾆｬｰ|ねこ|ねこ科", "(=ﾟωﾟ=)|こねこ|ねこ科", "(^・ω・^)|まねこ|"}))
            << query.toStdString();
    }
    type(QStringLiteral("ω"));
    EXPECT_EQ(results(), (Strings{"(・ω・)|かお|その他", "(=ﾟωﾟ=)|こねこ|ねこ科", "(^・ω・^)|まねこ|"}));
    EXPECT_EQ(MainForm->FindBar->currentResult(), 0);
    type(QStringLiteral("いぬ"));
    EXPECT_TRUE(results().empty());
}

TEST_F(FindBarTest, TextStillBeingComposedDoesNotFilter)
{
    start(kBunrui, kKao);
    openBar();
    type(QStringLiteral("か"));
    const Strings before = results();
    ASSERT_FALSE(before.empty());
    QInputMethodEvent composing(QStringLiteral("ね"), {});
    QCoreApplication::sendEvent(MainForm->FindBar->FindEdt, &composing);
    EXPECT_EQ(results(), before);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("ねこ"));
    QCoreApplication::sendEvent(MainForm->FindBar->FindEdt, &committed);
    EXPECT_EQ(MainForm->FindBar->FindEdt->text(), QStringLiteral("かねこ"));
    EXPECT_TRUE(results().empty());
}

// The tip's label; none while no tip is shown.
QWidget* shownTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QLabel*>(widget) && widget->windowType() == Qt::ToolTip && widget->isVisible())
            return widget;
    return nullptr;
}

// The tip ends where the view ends, on the middle of the copied row, so the
// rows above and below stay in sight.
void expectBesideRow(const QWidget* tip, QWidget* viewport, const QRect& row)
{
    ASSERT_GT(row.height(), 0);
    const QPoint middle = viewport->mapToGlobal(row.center());
    EXPECT_LE(std::abs(tip->geometry().center().y() - middle.y()), 1) << "the tip is not on the copied row";
    EXPECT_EQ(tip->geometry().right(), viewport->mapToGlobal(QPoint(viewport->width() - 1, 0)).x());
}

TEST_F(FindBarTest, ACopyShowsATipBesideItsRowThatGoesByItself)
{
    start(kBunrui, kKao);
    showMain();
    // From the face list.
    doubleClick(MainForm->KaoLB, 0);
    // The button's last release, as a real double-click ends, keeps it.
    QTest::mouseRelease(
        MainForm->KaoLB->viewport(), Qt::LeftButton, Qt::NoModifier, MainForm->KaoLB->itemRect(0).center());
    QWidget* tip = shownTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(tip)->text(), QStringLiteral("コピーしました"));
    expectBesideRow(tip, MainForm->KaoLB->viewport(), MainForm->KaoLB->itemRect(0));
    EXPECT_EQ(QApplication::focusWidget(), MainForm->KaoLB) << "the tip took the focus";
    QTRY_VERIFY_WITH_TIMEOUT(shownTip() == nullptr, 5000);

    // From the find bar's results, by Enter: at the end of the whole row,
    // not of its face column.
    openBar();
    type(QStringLiteral("ねこ"));
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    ASSERT_NE(shownTip(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(shownTip())->text(), QStringLiteral("コピーしました"));
    QTreeView* view = MainForm->FindBar->ResultLV;
    expectBesideRow(shownTip(), view->viewport(), view->visualRect(view->model()->index(0, 0)));
    EXPECT_EQ(QApplication::focusWidget(), MainForm->FindBar->FindEdt);
    QTRY_VERIFY_WITH_TIMEOUT(shownTip() == nullptr, 5000);
}

TEST_F(FindBarTest, NothingCopiedShowsNoTip)
{
    start("[Sections]\r\nS=\r\n", "");
    MainForm->KaoLBDblClick(MainForm->KaoLB);
    EXPECT_EQ(shownTip(), nullptr);
}

TEST_F(FindBarTest, EnterAndDoubleClickCopyAsTheFaceListDoes)
{
    start(kBunrui, kKao);
    openBar();
    type(QStringLiteral("ねこ"));
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Down);
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QStringLiteral("ﾆｬｰ"));
    EXPECT_EQ(data->data(QStringLiteral("text/plain;charset=Shift_JIS")).toStdString(), sjis("ﾆｬｰ"));

    QTreeView* list = MainForm->FindBar->ResultLV;
    QCoreApplication::processEvents(); // lay the shown bar out
    const QPoint row = rowCentre(2);
    ASSERT_TRUE(list->viewport()->rect().contains(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    EXPECT_EQ(clipboardText(), "(=ﾟωﾟ=)");
    EXPECT_EQ(recentFaces(), (Strings{"(=ﾟωﾟ=)", "ﾆｬｰ"}));
}

TEST_F(FindBarTest, AClickShowsTheResultInTheThreeLists)
{
    start(kBunrui, kKao);
    openBar();
    type(QStringLiteral("こねこ"));
    ASSERT_EQ(results().front(), "(=ﾟωﾟ=)|こねこ|ねこ科");
    QTreeView* list = MainForm->FindBar->ResultLV;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
    EXPECT_EQ(selectedRows(MainForm->BunruiLB), (std::vector<int>{0}));
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"こねこ", "ねこ"}));
    EXPECT_EQ(selectedRows(MainForm->YomiLB), (std::vector<int>{0}));
    EXPECT_EQ(entries(MainForm->KaoLB), (Strings{"(=ﾟωﾟ=)"}));
    EXPECT_EQ(MainForm->KaoLB->itemIndex(), 0);

    // A reading filed nowhere has no place in the lists: they stay.
    type(QStringLiteral("まねこ"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
    EXPECT_EQ(entries(MainForm->KaoLB), (Strings{"(=ﾟωﾟ=)"}));
}

// The keys move the selection within the results and never past either
// end, where nothing would be selected and Enter would copy nothing.
struct MoveCase {
    const char* name;
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
    std::vector<Qt::Key> keys;
    int row; // selected after the keys, of 25 results
};

class FindBarMoveTest : public FindBarTest, public testing::WithParamInterface<MoveCase>
{};

TEST_P(FindBarMoveTest, StaysWithinTheResults)
{
    std::string kao;
    for (int n = 0; n < 25; ++n)
        kao += "ねこ\tf" + std::to_string(n) + "\tn\r\n";
    start(kBunrui, kao);
    openBar();
    type(QStringLiteral("ねこ"));
    ASSERT_EQ(results().size(), 25u);
    for (const Qt::Key key : GetParam().keys)
        QTest::keyClick(MainForm->FindBar->FindEdt, key);
    EXPECT_EQ(MainForm->FindBar->currentResult(), GetParam().row);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    EXPECT_EQ(clipboardText(), "f" + std::to_string(GetParam().row));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FindBarMoveTest,
    testing::Values(
        MoveCase{"DownOnce", {Qt::Key_Down}, 1},
        MoveCase{"DownPastTheLast", std::vector<Qt::Key>(30, Qt::Key_Down), 24},
        MoveCase{"PageDownOnce", {Qt::Key_PageDown}, 10},
        MoveCase{"PageDownPastTheLast", {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown}, 24},
        MoveCase{"PageDownAtTheLast", std::vector<Qt::Key>(4, Qt::Key_PageDown), 24},
        MoveCase{"PageUpOnce", {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp}, 10},
        MoveCase{"PageUpPastTheFirst", {Qt::Key_Down, Qt::Key_Down, Qt::Key_PageUp}, 0},
        MoveCase{"UpAtTheFirst", {Qt::Key_Up}, 0},
        MoveCase{"UpAfterTheLast", {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Up}, 23}),
    [](const testing::TestParamInfo<MoveCase>& test) { return std::string(test.param.name); });

// However the bar is opened again, its field is empty: it lists the recent
// faces, Enter copies the last one, and what is typed is the whole query.
struct ReopenCase {
    const char* name;
    friend void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }
    bool closeFirst; // Esc before opening again
    void (*reopen)();
};

class FindBarReopenTest : public FindBarTest, public testing::WithParamInterface<ReopenCase>
{};

TEST_P(FindBarReopenTest, StartsWithAnEmptyFieldListingTheRecentFaces)
{
    start(kBunrui, kKao);
    openBar();
    type(QStringLiteral("ねこ"));
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Down);
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Down);
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    ASSERT_EQ(clipboardText(), "(=ﾟωﾟ=)");
    if (GetParam().closeFirst)
        QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Escape);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));

    GetParam().reopen();
    ASSERT_TRUE(MainForm->FindBar->isVisible());
    EXPECT_TRUE(MainForm->FindBar->FindEdt->text().isEmpty());
    EXPECT_TRUE(MainForm->FindBar->FindEdt->hasFocus());
    EXPECT_EQ(results(), (Strings{"(=ﾟωﾟ=)|こねこ|ねこ科"}));
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    EXPECT_EQ(clipboardText(), "(=ﾟωﾟ=)");

    // Typed as the input method commits it, into the field as it is.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("かお"));
    QCoreApplication::sendEvent(MainForm->FindBar->FindEdt, &committed);
    EXPECT_EQ(MainForm->FindBar->FindEdt->text(), QStringLiteral("かお"));
    EXPECT_EQ(results(), (Strings{"(・ω・)|かお|その他"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FindBarReopenTest,
    testing::Values(
        ReopenCase{"CtrlFAfterEsc", true, [] { QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier); }},
        ReopenCase{"CtrlFWhileOpen",
                   false,
                   [] { QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_F, Qt::ControlModifier); }},
        ReopenCase{"MenuAfterEsc", true, [] { MainForm->FindBtn->trigger(); }},
        ReopenCase{"SecondStartWhileOpen", false, [] { MainForm->findBar().summoned(); }}),
    [](const testing::TestParamInfo<ReopenCase>& test) { return std::string(test.param.name); });

// A second start leaves a closed bar closed.
TEST_F(FindBarTest, ASecondStartOpensNoClosedBar)
{
    start(kBunrui, kKao);
    MainForm->findBar().summoned();
    EXPECT_FALSE(MainForm->FindBar->isVisible());
}

// An edit made while the bar is open shows at the next query.
TEST_F(FindBarTest, AnEditWhileTheBarIsOpenShowsAtTheNextQuery)
{
    start(kBunrui, kKao);
    openBar();
    type(QStringLiteral("こねこ"));
    ASSERT_EQ(results().front(), "(=ﾟωﾟ=)|こねこ|ねこ科");
    click(MainForm->BunruiLB, 0);
    answerMessage(MessageBox::mrYes);
    MainForm->DeleteBtn->trigger(); // ねこ科's readings go under その他
    type(QStringLiteral("こねこ"));
    EXPECT_EQ(results().front(), "(=ﾟωﾟ=)|こねこ|その他");
}

TEST_F(FindBarTest, AnEmptyQueryListsTheRecentFacesWhichSurviveARestart)
{
    start(kBunrui, kKao);
    click(MainForm->BunruiLB, 0);
    doubleClick(MainForm->KaoLB, 0);
    click(MainForm->YomiLB, 1);
    doubleClick(MainForm->KaoLB, 1);
    DestroyForms();
    createForms();
    showMain();
    openBar();
    EXPECT_EQ(results(), (Strings{"ﾆｬｰ|ねこ|ねこ科", "(=ﾟωﾟ=)|こねこ|ねこ科"}));
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    EXPECT_EQ(clipboardText(), "ﾆｬｰ");

    MainForm->ClearRecentBtn->trigger();
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(recentFaces().empty());
}

// A recent face keeps the reading it was copied under, from the face list or
// from the bar: its row shows the reading and its category now, and a click
// shows it in the three lists as a found face's does. A face kept before
// readings were shows what is known, and a click leaves the lists alone.
TEST_F(FindBarTest, ARecentRowShowsItsReadingAndCategoryAndAClickShowsIt)
{
    start(kBunrui, kKao);
    const std::string path = RecentFaces::DefaultPath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeBytes(path, "# nikoriba recent faces 1\n(^_^)\n");
    click(MainForm->BunruiLB, 0);
    click(MainForm->YomiLB, 1);
    ASSERT_EQ(entries(MainForm->KaoLB), (Strings{"(=^・^=)", "ﾆｬｰ"}));
    doubleClick(MainForm->KaoLB, 1);
    openBar();
    type(QStringLiteral("かお"));
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    type(QString());
    EXPECT_EQ(results(), (Strings{"(・ω・)|かお|その他", "ﾆｬｰ|ねこ|ねこ科", "(^_^)||"}));

    QTreeView* list = MainForm->FindBar->ResultLV;
    QCoreApplication::processEvents(); // lay the shown bar out
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(1));
    EXPECT_EQ(selectedRows(MainForm->BunruiLB), (std::vector<int>{0}));
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"こねこ", "ねこ"}));
    EXPECT_EQ(selectedRows(MainForm->YomiLB), (std::vector<int>{1}));
    EXPECT_EQ(entries(MainForm->KaoLB), (Strings{"(=^・^=)", "ﾆｬｰ"}));
    EXPECT_EQ(MainForm->KaoLB->itemIndex(), 1);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
    EXPECT_EQ(selectedRows(MainForm->BunruiLB), (std::vector<int>{1}));
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"かお"}));
    EXPECT_EQ(entries(MainForm->KaoLB), (Strings{"(・ω・)"}));
    EXPECT_EQ(MainForm->KaoLB->itemIndex(), 0);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));
    EXPECT_EQ(selectedRows(MainForm->BunruiLB), (std::vector<int>{1}));
    EXPECT_EQ(entries(MainForm->KaoLB), (Strings{"(・ω・)"}));
    EXPECT_TRUE(messages.empty());

    // The category is the one the reading is filed under now.
    click(MainForm->BunruiLB, 0);
    answerMessage(MessageBox::mrYes);
    MainForm->DeleteBtn->trigger(); // ねこ科's readings go under その他
    type(QStringLiteral("x"));
    type(QString());
    EXPECT_EQ(results(), (Strings{"(・ω・)|かお|その他", "ﾆｬｰ|ねこ|その他", "(^_^)||"}));
}

TEST_F(FindBarTest, ADamagedRecentFileIsIgnoredAndReplacedAtTheNextCopy)
{
    start(kBunrui, kKao);
    const std::string path = RecentFaces::DefaultPath();
    ASSERT_EQ(path.rfind(dir.path(), 0), 0u) << path;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeBytes(path, "\xFF\xFE garbage\\q\n");
    openBar();
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(messages.empty());
    type(QStringLiteral("かお"));
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(recentFaces(), (Strings{"(・ω・)"}));
}

// Each row keeps the bytes it stands for: a copy from the bar carries a face
// the file holds as UTF-8 exactly, bytes that are not UTF-8 too. Closing the
// bar takes its rows with it.
TEST_F(FindBarTest, RowsKeepTheFilesBytesAndGoWhenTheBarCloses)
{
    FepKind = "Mozc";
    start(kBunrui, "");
    writeBytes(kaoPath, "ねこ\t\xFF(x)\t顔文字\t\nねこ\t(=^・^=)\t顔文字\t\n");
    openBar();
    type(QStringLiteral("ねこ"));
    ASSERT_EQ(results(), (Strings{"\uFFFD(x)|ねこ|ねこ科", "(=^・^=)|ねこ|ねこ科"}));
    const FindResultModel::Row* first = MainForm->FindBar->result(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->face.kao, "\xFF(x)");
    EXPECT_TRUE(first->face.utf8);
    EXPECT_EQ(first->face.yomi, sjis("ねこ"));
    EXPECT_EQ(first->bunrui, sjis("ねこ科"));
    EXPECT_EQ(MainForm->FindBar->result(2), nullptr);
    EXPECT_EQ(MainForm->FindBar->result(-1), nullptr);

    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QStringLiteral("\uFFFD(x)"));
    EXPECT_EQ(data->data(QStringLiteral("text/plain;charset=utf-8")).toStdString(), "\xFF(x)");

    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Escape);
    EXPECT_TRUE(results().empty());
    EXPECT_EQ(MainForm->FindBar->result(0), nullptr);
    EXPECT_EQ(MainForm->FindBar->currentResult(), -1);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    MainForm->findBar().resultActivated(0);
    EXPECT_EQ(clipboardText(), "kept");
}

TEST_F(FindBarTest, RomajiFindsTheReadingAndALastRowCountsWhatTheLimitLeftOut)
{
    const std::size_t limit = FindBarController::FindLimit;
    std::string kao = kKao;
    for (std::size_t i = 0; i < limit + 20; ++i)
        kao += "ねこ\tface" + std::to_string(i) + "\tn\r\n";
    start(kBunrui, kao);
    openBar();
    type(QStringLiteral("  neko "));
    Strings shown = results();
    ASSERT_EQ(shown.size(), limit + 1);
    EXPECT_EQ(shown[0], "(=^・^=)|ねこ|ねこ科");
    EXPECT_EQ(shown[1], "ﾆｬｰ|ねこ|ねこ科");
    // 522 faces of ねこ, then こねこ and まねこ.
    EXPECT_EQ(shown[limit], "ほかに 24 件あります||");
    const TFindBar* bar = MainForm->FindBar;
    EXPECT_NE(bar->result(static_cast<int>(limit) - 1), nullptr);
    EXPECT_EQ(bar->result(static_cast<int>(limit)), nullptr);
    EXPECT_FALSE(bar->ResultLV->model()->flags(bar->ResultLV->model()->index(static_cast<int>(limit), 0))
                 & Qt::ItemIsSelectable);

    // The keys stop at the last face.
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(bar->FindEdt, Qt::Key_PageDown);
    EXPECT_EQ(bar->currentResult(), static_cast<int>(limit) - 1);
    QTest::keyClick(bar->FindEdt, Qt::Key_Down);
    EXPECT_EQ(bar->currentResult(), static_cast<int>(limit) - 1);
    QTest::keyClick(bar->FindEdt, Qt::Key_Return);
    EXPECT_EQ(clipboardText(), "face" + std::to_string(limit - 3));

    // Within the limit, no such row.
    type(QStringLiteral("kone"));
    EXPECT_EQ(results(), Strings{"(=ﾟωﾟ=)|こねこ|ねこ科"});
    type(QStringLiteral("ga-n"));
    EXPECT_TRUE(results().empty());
}

// 600 faces of one reading: the first 500 in file order, then a row for the
// 100 left out.
TEST_F(FindBarTest, AQueryMatchingSixHundredFacesListsFiveHundred)
{
    std::string kao;
    for (int i = 0; i < 600; ++i)
        kao += "いぬ\tdog" + std::to_string(i) + "\tn\r\n";
    start("[Sections]\r\nその他=\r\n\r\n[その他]\r\nいぬ=\r\n", kao);
    openBar();
    type(QStringLiteral("いぬ"));
    const Strings shown = results();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "ほかに 100 件あります||");
    ASSERT_EQ(shown.size(), 501u);
    EXPECT_EQ(shown[0], "dog0|いぬ|その他");
    EXPECT_EQ(shown[499], "dog499|いぬ|その他");
}

} // namespace
