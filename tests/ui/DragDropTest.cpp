/*
 * Drives the main window's drag and drop, and the keyboard route to the same moves, then checks
 * the lists on screen against the category file behind them. The tests open a small category file,
 * choose a category with a click, and drop by calling the form's handlers in the order of a real
 * drag. A later group first changes the file through a separate BunruiCollection and checks that
 * the next edit in the form brings the lists up to date. The highlight on the drop target is
 * followed as well, since it must not outlive the drag or a redraw of the list.
 */
#include "core/bunrui/BunruiCollection.h"
#include "core/ini/IniFile.h"
#include "core/settings/Settings.h"
#include "tests/ui/FormsFixture.h"
#include "ui/base/MessageBox.h"
#include "ui/base/SjisCodec.h"
#include "ui/forms/BunruiNameUnit.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/ListBox.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <tuple>

namespace {

using Strings = std::vector<std::string>;

class DragDropTest : public FormsFixture
{
protected:
    // The middle of a category row, and a point below the last row.
    QPoint row(int i) const { return MainForm->BunruiLB->itemRect(i).center(); }
    // Twenty pixels under the last row, where no row lies. The handlers treat this spot
    // differently for readings and for categories.
    QPoint belowLast() const
    {
        const QRect last = MainForm->BunruiLB->itemRect(MainForm->BunruiLB->count() - 1);
        return QPoint(last.center().x(), last.bottom() + 20);
    }

    // Asks the handler directly, without mouse events. Accepting has a side effect: the row that
    // would take the drop is highlighted, so a call to this alone leaves the highlight on.
    bool over(QObject* source, const QPoint& at)
    {
        return MainForm->BunruiLBDragOver(source, at.x(), at.y());
    }
    // Keeps the order of a real drag: the target is asked first, the drop follows only if it
    // accepts, and the end of the drag comes in either case, which also clears the highlight after
    // a refusal.
    void drop(QObject* source, const QPoint& at)
    {
        if (over(source, at))
            MainForm->BunruiLBDragDrop(source, at.x(), at.y());
        MainForm->YomiLBEndDrag(source);
    }
};

// Rows are その他 0, S 1 and T 2. The reading b stands in both S and T on purpose, so that moving it
// to T meets an entry that is already there.
const std::string kFile = "[Sections]\r\nその他=\r\nS=\r\nT=\r\n\r\n"
                          "[S]\r\na=\r\nb=\r\nc=\r\nd=\r\ne=\r\n\r\n"
                          "[T]\r\nb=\r\n";
// One face for each reading, its letter in upper case, so the face list tells which reading is
// current.
const std::string kKao = "a\tA\tn\r\nb\tB\tn\r\nc\tC\tn\r\nd\tD\tn\r\ne\tE\tn\r\n";

// Chooses a category from the reading list's popup by keyboard alone:
// Shift+F10, the submenu's mnemonic, the arrow keys and Enter.
void moveByKeyboard(const QString& to)
{
    // Queued before the key press at the end of this function, because these steps have to run
    // while the popup is open.
    QTimer::singleShot(0, MainForm, [to] {
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_M);
        auto* submenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (submenu != MainForm->MoveMenu) {
            ADD_FAILURE() << "M opened no submenu";
            // Closed on failure too, so that the popup does not stay open and hold up the test.
            MainForm->YomiPopup->close();
            return;
        }
        // No item may be active at first, hence the null check. The limit of ten presses ends the
        // search when no item carries the wanted text.
        for (int i = 0; i < 10 && (!submenu->activeAction() || submenu->activeAction()->text() != to); ++i)
            QTest::keyClick(submenu, Qt::Key_Down);
        QTest::keyClick(submenu, Qt::Key_Return);
        // Only when the category was not listed is anything still open.
        if (MainForm->YomiPopup->isVisible()) {
            ADD_FAILURE() << "no item " << to.toStdString();
            MainForm->YomiPopup->close();
        }
    });
    MainForm->YomiLB->setFocus();
    QTest::keyClick(MainForm->YomiLB, Qt::Key_F10, Qt::ShiftModifier);
}

enum class Way { Drop, Keyboard };

// Rows a to e of S are 0 to 4. With current 1 and rows 1 and 2 selected, b and c leave, a, d and e
// remain, and row 1 is now d, which becomes currentAfter. When the current row lies past the new
// end, the last remaining reading takes over. An empty currentAfter means that no reading is left.
struct MoveCase {
    const char* name;
    // Lets GoogleTest print the case's name in place of its raw bytes.
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
    int current;
    std::vector<int> selected;
    Strings left;
    std::string currentAfter;
    Strings filed; // T's section after the move: T's own b, then the readings from the bottom up
};

// Dropped on a category, or sent there from the popup by keyboard: the file,
// the lists and the selection end the same.
class ReadingMoveTest : public DragDropTest, public testing::WithParamInterface<std::tuple<MoveCase, Way>>
{};

TEST_P(ReadingMoveTest, MovesSelectedReadings)
{
    const auto& [param, way] = GetParam();
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    TListBox* yomi = MainForm->YomiLB;
    yomi->clearSelection();
    for (int i : param.selected)
        yomi->setSelected(i, true);
    // Set apart from the selection, since the current row need not be selected: one case has row 0
    // current and only row 3 selected.
    yomi->setItemIndex(param.current);
    // Taken down before the move, when the row numbers still refer to the old list.
    Strings moved;
    for (int i : param.selected)
        moved.push_back(yomi->bytesAt(i));

    if (way == Way::Drop)
        drop(yomi, row(2));
    else
        moveByKeyboard(QStringLiteral("T"));
    EXPECT_EQ(entries(yomi), param.left);
    EXPECT_TRUE(selectedRows(yomi).empty());
    if (param.currentAfter.empty()) {
        EXPECT_EQ(yomi->itemIndex(), -1);
        EXPECT_EQ(MainForm->KaoLB->count(), 0);
    } else {
        EXPECT_EQ(yomi->bytesAt(yomi->itemIndex()), param.currentAfter);
        // The expected face follows from the reading: 'd' - 'a' + 'A' is 'D'.
        EXPECT_EQ(entries(MainForm->KaoLB), Strings{std::string(1, param.currentAfter[0] - 'a' + 'A')});
    }
    EXPECT_EQ(section("S"), param.left);
    Strings target = section("T");
    // Counts exactly one even for b, which T already had: a move must not file it twice.
    for (const std::string& reading : moved)
        EXPECT_EQ(std::count(target.begin(), target.end(), reading), 1) << reading;
    // Moving c, d and e gives b, e, d, c: T's own entry stays first and the rest follow from the
    // last row up. Moving b and c gives b, c, because b keeps its old place.
    EXPECT_EQ(target, param.filed);
    // The view stays on S, the source, and does not follow the readings to T.
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), 1);
    EXPECT_TRUE(MainForm->BunruiLB->focusRects().empty());
    EXPECT_FALSE(MainForm->BunruiLB->DropRectShown);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ReadingMoveTest,
    testing::Combine(
        testing::Values(
            MoveCase{"CurrentTakesNextReading", 1, {1, 2}, {"a", "d", "e"}, "d", {"b", "c"}},
            MoveCase{"CurrentAtEndTakesLast", 4, {2, 3, 4}, {"a", "b"}, "b", {"b", "e", "d", "c"}},
            MoveCase{"CurrentNotSelectedStaysAtPosition", 0, {3}, {"a", "b", "c", "e"}, "a", {"b", "d"}},
            MoveCase{"ApartFromEachOther", 0, {0, 2, 4}, {"b", "d"}, "b", {"b", "e", "c", "a"}},
            MoveCase{"EveryReadingLeaves", 0, {0, 1, 2, 3, 4}, {}, "", {"b", "e", "d", "c", "a"}}),
        testing::Values(Way::Drop, Way::Keyboard)),
    [](const testing::TestParamInfo<std::tuple<MoveCase, Way>>& test) {
        // Five cases in two ways make ten tests; the suffix keeps their names apart, as in
        // EveryReadingLeavesByDrop.
        return std::string(std::get<0>(test.param).name)
               + (std::get<1>(test.param) == Way::Drop ? "ByDrop" : "ByKeyboard");
    });

// The popup lists every category but the one shown, and offers nothing when
// no reading is selected.
TEST_F(DragDropTest, ThePopupOffersTheOtherCategories)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    std::vector<QString> offered;
    bool enabled = false;
    QTimer::singleShot(0, MainForm, [&] {
        enabled = MainForm->MoveMenu->isEnabled();
        // The submenu is not opened here, so its signal is sent by hand before the items are read.
        emit MainForm->MoveMenu->aboutToShow();
        for (const QAction* item : MainForm->MoveMenu->actions())
            offered.push_back(item->text());
        MainForm->YomiPopup->close();
    });
    MainForm->YomiLB->setFocus();
    QTest::keyClick(MainForm->YomiLB, Qt::Key_F10, Qt::ShiftModifier);
    // No reading was clicked, so this also shows that choosing a category selects a reading by
    // itself.
    EXPECT_TRUE(enabled);
    EXPECT_EQ(offered, (std::vector<QString>{QStringLiteral("その他"), QStringLiteral("T")}));

    MainForm->YomiLB->clearSelection();
    QTimer::singleShot(0, MainForm, [&] {
        enabled = MainForm->MoveMenu->isEnabled();
        MainForm->YomiPopup->close();
    });
    QTest::keyClick(MainForm->YomiLB, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_FALSE(enabled);
    // Opening and closing the popup moves nothing.
    EXPECT_EQ(section("S"), (Strings{"a", "b", "c", "d", "e"}));
}

// The press that starts a drag of readings gives their list the focus, which
// the drop leaves there: the reading made current is drawn so, in the
// style's focus frame, though nothing is selected.
TEST_F(DragDropTest, CurrentReadingAfterADropIsDrawnWithTheFocusFrame)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    TListBox* yomi = MainForm->YomiLB;
    click(yomi, 1);
    click(yomi, 2, Qt::ShiftModifier);
    drop(yomi, row(2));
    ASSERT_EQ(entries(yomi), (Strings{"a", "d", "e"}));
    // The Shift click left row 2 current. With b and c gone, that position belongs to e.
    ASSERT_EQ(yomi->itemIndex(), 2);
    ASSERT_TRUE(selectedRows(yomi).empty());
    EXPECT_TRUE(yomi->hasFocus());
    // Right of the short texts a row shows only what marks it.
    const QImage shown = yomi->viewport()->grab().toImage();
    // Samples one pixel at mid-height, four in from the row's right edge, well clear of the
    // one-letter texts.
    const auto blankEnd = [&](int i) {
        const QRect rect = yomi->itemRect(i);
        return shown.pixelColor(rect.right() - 4, rect.center().y());
    };
    // Row 1 is neither selected nor current, so it shows the plain background and serves as the
    // reference for row 2.
    EXPECT_EQ(blankEnd(1), yomi->palette().color(QPalette::Base));
    EXPECT_NE(blankEnd(2), blankEnd(1)) << "the current reading looks like any other";
}

TEST_F(DragDropTest, ReadingsDroppedBelowLastRowGoToLastCategory)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    // A point under the last row stands for the last category when readings are dragged, so T is
    // the row that gets the highlight.
    ASSERT_TRUE(over(MainForm->YomiLB, belowLast()));
    EXPECT_EQ(MainForm->BunruiLB->focusRects(), std::vector<QRect>{MainForm->BunruiLB->itemRect(2)});
    drop(MainForm->YomiLB, belowLast());
    // Nothing was clicked in the reading list: a moves because choosing S selected its first
    // reading.
    EXPECT_EQ(section("T"), (Strings{"b", "a"}));
    EXPECT_EQ(section("S"), (Strings{"b", "c", "d", "e"}));
}

// T is shown and is also the last category, so both the drop on its row and the one below it aim
// at the source itself. Comparing the file's bytes would reveal even a rewrite that kept the same
// entries.
TEST_F(DragDropTest, DropOnOwnCategoryChangesNothing)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 2);
    const std::string before = readBytes(bunruiPath);
    drop(MainForm->YomiLB, row(2));
    drop(MainForm->YomiLB, belowLast());
    EXPECT_EQ(readBytes(bunruiPath), before);
    EXPECT_EQ(entries(MainForm->YomiLB), Strings{"b"});
}

// The dragged category ends at index to, whichever way it goes. Down: A from 1 onto C at 3 gives
// その他, B, C, A, D. Up: D from 4 onto A at 1 gives その他, D, A, B, C.
struct ReorderCase {
    const char* name;
    friend void PrintTo(const ReorderCase& c, std::ostream* os) { *os << c.name; }
    int from;
    int to;
    Strings order;
};

class ReorderTest : public DragDropTest, public testing::WithParamInterface<ReorderCase>
{};

TEST_P(ReorderTest, MovesCategoryAndRewritesSections)
{
    // Only A and D, the two categories that get dragged, have a section with a reading, so the
    // reading and face lists show whether the moved category is still the one on view.
    start("[Sections]\r\nその他=\r\nA=\r\nB=\r\nC=\r\nD=\r\n\r\n[A]\r\na=\r\n\r\n[D]\r\nd=\r\n", kKao);
    click(MainForm->BunruiLB, GetParam().from);
    const std::string moved = entries(MainForm->BunruiLB)[GetParam().from];
    ASSERT_TRUE(over(MainForm->BunruiLB, row(GetParam().to)));
    drop(MainForm->BunruiLB, row(GetParam().to));
    EXPECT_EQ(entries(MainForm->BunruiLB), GetParam().order);
    // The order must reach the file as well as the screen.
    EXPECT_EQ(section("Sections"), GetParam().order);
    EXPECT_EQ(MainForm->BunruiLB->itemIndex(), GetParam().to);
    EXPECT_EQ(entries(MainForm->BunruiLB)[GetParam().to], moved);
    EXPECT_EQ(entries(MainForm->YomiLB), Strings{moved == "A" ? "a" : "d"});
    EXPECT_EQ(entries(MainForm->KaoLB), Strings{moved == "A" ? "A" : "D"});
    EXPECT_TRUE(MainForm->BunruiLB->focusRects().empty());
    EXPECT_FALSE(MainForm->BunruiLB->DropRectShown);
}

INSTANTIATE_TEST_SUITE_P(Examples, ReorderTest,
                         testing::Values(ReorderCase{"Down", 1, 3, {"その他", "B", "C", "A", "D"}},
                                         ReorderCase{"Up", 4, 1, {"その他", "D", "A", "B", "C"}}),
                         [](const testing::TestParamInfo<ReorderCase>& test) {
                             return std::string(test.param.name);
                         });

TEST_F(DragDropTest, WhatTheCategoryListTakes)
{
    start(kFile, kKao);
    TListBox* bunrui = MainForm->BunruiLB;
    click(bunrui, 0);
    EXPECT_FALSE(over(bunrui, row(1))) << "その他 cannot be dragged";
    click(bunrui, 1);
    EXPECT_TRUE(over(bunrui, row(2)));
    const std::vector<QRect> marked{bunrui->itemRect(2)};
    EXPECT_EQ(bunrui->focusRects(), marked);
    EXPECT_FALSE(over(bunrui, row(0))) << "nothing goes onto その他";
    // Unlike readings, a category is not taken below the last row.
    EXPECT_FALSE(over(bunrui, belowLast()));
    EXPECT_FALSE(over(MainForm->KaoLB, row(2))) << "faces are refused";
    EXPECT_FALSE(over(MainForm, row(2)));
    EXPECT_EQ(bunrui->focusRects(), marked) << "the highlight stays on the last row that took the drag";
    // Ends the drag without a drop, which must remove the highlight too.
    MainForm->YomiLBEndDrag(bunrui);
    EXPECT_TRUE(bunrui->focusRects().empty());
    EXPECT_FALSE(MainForm->BunruiLB->DropRectShown);

    // A list box of another name is not a source.
    TListBox stranger;
    // Differs from YomiLB only in the case of its first letter.
    stranger.setObjectName(QStringLiteral("yomiLB"));
    EXPECT_FALSE(over(&stranger, row(2)));
    const std::string before = readBytes(bunruiPath);
    drop(bunrui, belowLast());
    // S is still the current category, so this drops it on its own row.
    drop(bunrui, row(1));
    EXPECT_EQ(readBytes(bunruiPath), before);
}

// The list is drawn anew from the file when the target is gone; the
// highlight goes with it and the end of the drag draws none back.
TEST_F(DragDropTest, HighlightGoesWhenTheDropRedrawsTheList)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    // The highlight has to be on before T is deleted behind the form's back. The list still shows
    // T at that point, so the drop below is accepted and only then meets the missing target.
    ASSERT_TRUE(over(MainForm->YomiLB, row(2)));
    ASSERT_TRUE(MainForm->BunruiLB->DropRectShown);
    ASSERT_EQ(BunruiCollection(bunruiPath).DeleteBunrui("T").outcome, BunruiCollection::Outcome::Done);
    drop(MainForm->YomiLB, row(2));
    EXPECT_EQ(entries(MainForm->BunruiLB), (Strings{"その他", "S"}));
    EXPECT_EQ(section("S"), (Strings{"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(MainForm->BunruiLB->focusRects().empty());
    EXPECT_FALSE(MainForm->BunruiLB->DropRectShown);
}

TEST_F(DragDropTest, PressOnSelectedReadingKeepsSelectionUntilRelease)
{
    start(kFile, kKao);
    click(MainForm->BunruiLB, 1);
    TListBox* yomi = MainForm->YomiLB;
    click(yomi, 1);
    click(yomi, 3, Qt::ShiftModifier);
    ASSERT_EQ(selectedRows(yomi), (std::vector<int>{1, 2, 3}));

    // Control is tried as well, since it could be expected to take the pressed row out of the
    // selection; here both presses end alike.
    for (const Qt::KeyboardModifiers keys :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QTest::mousePress(yomi->viewport(), Qt::LeftButton, keys, yomi->itemRect(2).center());
        EXPECT_EQ(selectedRows(yomi), (std::vector<int>{1, 2, 3}));
        // The press leaves the current row where the Shift click put it; it moves to row 2 only
        // with the release.
        EXPECT_EQ(yomi->itemIndex(), 3);
        // Less than the drag distance: no drag starts.
        QTest::mouseMove(yomi->viewport(),
                         yomi->itemRect(2).center() + QPoint(TListBox::DragDistance - 1, 0));
        // Released without a drag, the press turns into a plain click: row 2 alone is selected and
        // its face C is listed.
        QTest::mouseRelease(
            yomi->viewport(), Qt::LeftButton, keys, yomi->itemRect(2).center() + QPoint(2, 0));
        EXPECT_EQ(selectedRows(yomi), std::vector<int>{2});
        EXPECT_EQ(yomi->itemIndex(), 2);
        EXPECT_EQ(entries(MainForm->KaoLB), Strings{"C"});
        // Restores rows 1 to 3 as the selection for the next round.
        click(yomi, 1);
        click(yomi, 3, Qt::ShiftModifier);
    }
}

// The highlight goes from row to row; taken away it is gone, and after a
// redraw has taken it, taking it away again draws nothing back.
TEST(ListBoxDropRect, MovesFromRowToRowAndGoesWithARedraw)
{
    TListBox list;
    // Given a size because the list stands alone here, with no form to lay it out.
    list.resize(100, 100);
    list.setEntries({"a", "b", "c"});
    const auto marked = [&](std::vector<QRect> rects) { EXPECT_EQ(list.focusRects(), rects); };
    list.ShowDropRect(1);
    EXPECT_TRUE(list.DropRectShown);
    EXPECT_EQ(list.DropRect, list.itemRect(1));
    marked({list.itemRect(1)});
    list.ShowDropRect(2);
    marked({list.itemRect(2)});
    // Asking for a missing row also takes away the highlight that was on row 2.
    list.ShowDropRect(3); // no such row
    EXPECT_FALSE(list.DropRectShown);
    marked({});
    list.ShowDropRect(0);
    list.HideDropRect();
    EXPECT_FALSE(list.DropRectShown);
    marked({});
    // Hiding twice must do no harm, as a drag can end after the highlight has already gone.
    list.HideDropRect();
    marked({});

    list.ShowDropRect(0);
    // New entries drop the highlight by themselves, so the HideDropRect call after this finds
    // nothing to undo.
    list.setEntries({"x", "y"});
    EXPECT_FALSE(list.DropRectShown);
    marked({});
    list.HideDropRect();
    marked({});
}

} // namespace

namespace {

// Another copy of the program, or a sync tool, changes the file under the
// lists; the next edit here shows the file as it is, keeping the category,
// the reading and the face where the file still holds them.
enum class Edit { DropReadingOnT, DropSOnT, AddU, RenameSToU };

// One change made to the file from outside, one edit then made in the form, and what the lists
// must show afterwards. The change and the edit are separate fields, so the same outside change
// can be met by a drop, an added category or a rename.
struct StaleCase {
    const char* name;
    friend void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }
    int reading; // the row clicked in S, c's second face then selected
    void (*other)(BunruiCollection& file);
    Edit edit;
    Strings bunruis;
    // Expected both in the reading list and in the file's section S.
    Strings readings;
    int current; // -1: no category selected
    std::vector<int> selected;
    // 1 means that c's second face is still selected, 0 that the first face of the current reading
    // is, and -1 that there is none.
    int face;
};

const Strings kWithU{"その他", "S", "T", "U"};
const Strings kWithoutT{"その他", "S"};

class StaleListTest : public DragDropTest, public testing::WithParamInterface<StaleCase>
{};

TEST_P(StaleListTest, AnEditShowsTheFileAsItIsNow)
{
    const StaleCase& c = GetParam();
    // The second face for c makes a kept selection visible: falling back to the first face would
    // give 0 in place of 1.
    start(kFile, kKao + "c\tC2\tn\r\n");
    click(MainForm->BunruiLB, 1);
    click(MainForm->YomiLB, c.reading);
    click(MainForm->KaoLB, MainForm->KaoLB->count() - 1);
    // Works on the same path as the form, which is not told of the change and goes on showing the
    // old lists.
    BunruiCollection other(bunruiPath);
    c.other(other);

    // Row 2 is T on screen even where the file has already lost it, since the lists have not been
    // read again yet.
    switch (c.edit) {
    case Edit::DropReadingOnT:
        drop(MainForm->YomiLB, row(2));
        break;
    case Edit::DropSOnT:
        drop(MainForm->BunruiLB, row(2));
        break;
    case Edit::AddU:
    case Edit::RenameSToU:
        // Prepared before the action is triggered, because the name dialog opens within that call.
        answerDialog([](TModalDialog&) {
            BunruiNameDlg->BunruiName->setText(QStringLiteral("U"));
            return TModalDialog::mrOk;
        });
        // The list with U doubles as the sign that the name is taken, in which case a message
        // follows the dialog and needs an answer. When S itself is gone there is no U, and no
        // answer is prepared.
        if (c.bunruis == kWithU)
            answerMessage(MessageBox::mrOk); // listed already
        (c.edit == Edit::AddU ? MainForm->AddBtn : MainForm->RenameBtn)->trigger();
        break;
    }
    EXPECT_EQ(entries(MainForm->BunruiLB), c.bunruis);
    EXPECT_EQ(entries(MainForm->BunruiLB), section("Sections"));
    EXPECT_EQ(entries(MainForm->YomiLB), c.readings);
    // S no longer exists, so the test ends here: an index of -1 must not reach the lookup by
    // position below.
    if (c.current < 0) {
        EXPECT_EQ(MainForm->BunruiLB->itemIndex(), -1);
        return;
    }
    EXPECT_EQ(entries(MainForm->BunruiLB)[static_cast<std::size_t>(MainForm->BunruiLB->itemIndex())], "S");
    EXPECT_EQ(section("S"), c.readings);
    EXPECT_EQ(MainForm->YomiLB->itemIndex(), c.current);
    EXPECT_EQ(selectedRows(MainForm->YomiLB), c.selected);
    EXPECT_EQ(MainForm->KaoLB->itemIndex(), c.face);
}

// An ASSERT leaves only the function it stands in, so a failure here is recorded but the calling
// test carries on.
void moveEToT(BunruiCollection& file)
{
    ASSERT_EQ(file.MoveYomi("S", "T", {"e"}).outcome, BunruiCollection::Outcome::Done);
}
// Taking e out of S makes the reading list on screen out of date, so the test can tell whether the
// form has read the file again.
void addUAndMoveE(BunruiCollection& file)
{
    ASSERT_EQ(file.AddBunrui("U", "").outcome, BunruiCollection::Outcome::Done);
    moveEToT(file);
}
// Takes away the very reading that the form is about to drop, so that the drop finds it gone from
// S.
void addUAndMoveCThere(BunruiCollection& file)
{
    ASSERT_EQ(file.AddBunrui("U", "").outcome, BunruiCollection::Outcome::Done);
    ASSERT_EQ(file.MoveYomi("S", "U", {"c"}).outcome, BunruiCollection::Outcome::Done);
}
// T must go last, since it is the target of the move. Afterwards S holds a to d and the row that
// the form still shows for T has nothing behind it.
void deleteTAndMoveE(BunruiCollection& file)
{
    moveEToT(file);
    ASSERT_EQ(file.DeleteBunrui("T").outcome, BunruiCollection::Outcome::Done);
}
void deleteS(BunruiCollection& file)
{
    ASSERT_EQ(file.DeleteBunrui("S").outcome, BunruiCollection::Outcome::Done);
}

// In the first case a is dropped on T after e has left: b, c and d remain, b takes row 0, and
// nothing is selected. Where the target is gone or the name is taken, the edit does not go
// through, so c stays current and selected at row 2 with its second face, while the lists still
// catch up with the file.
INSTANTIATE_TEST_SUITE_P(
    Edits, StaleListTest,
    testing::Values(
        StaleCase{"DropWhenAnotherReadingWentAway",
                  0,
                  moveEToT,
                  Edit::DropReadingOnT,
                  {"その他", "S", "T"},
                  {"b", "c", "d"},
                  0,
                  {},
                  0},
        StaleCase{"DropWhenACategoryCame",
                  0,
                  addUAndMoveE,
                  Edit::DropReadingOnT,
                  kWithU,
                  {"b", "c", "d"},
                  0,
                  {},
                  0},
        StaleCase{"DropOfAReadingThatWentAway",
                  2,
                  addUAndMoveCThere,
                  Edit::DropReadingOnT,
                  kWithU,
                  {"a", "b", "d", "e"},
                  2,
                  {},
                  0},
        StaleCase{"DropOnAGoneCategory",
                  2,
                  deleteTAndMoveE,
                  Edit::DropReadingOnT,
                  kWithoutT,
                  {"a", "b", "c", "d"},
                  2,
                  {2},
                  1},
        StaleCase{"ReorderOntoAGoneCategory",
                  2,
                  deleteTAndMoveE,
                  Edit::DropSOnT,
                  kWithoutT,
                  {"a", "b", "c", "d"},
                  2,
                  {2},
                  1},
        StaleCase{"AddOfANameThatCame", 2, addUAndMoveE, Edit::AddU, kWithU, {"a", "b", "c", "d"}, 2, {2}, 1},
        StaleCase{"RenameToANameThatCame",
                  2,
                  addUAndMoveE,
                  Edit::RenameSToU,
                  kWithU,
                  {"a", "b", "c", "d"},
                  2,
                  {2},
                  1},
        StaleCase{"RenameOfAGoneCategory", 2, deleteS, Edit::RenameSToU, {"その他", "T"}, {}, -1, {}, -1}),
    [](const testing::TestParamInfo<StaleCase>& test) { return std::string(test.param.name); });

} // namespace
