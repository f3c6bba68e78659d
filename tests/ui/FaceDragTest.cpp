// A face dragged out of the face list or the find bar's results: what the
// drag offers other programs, and what a drag leaves as it was.
#include "core/settings/Settings.h"
#include "core/state/RecentFaces.h"
#include "tests/ui/FormsFixture.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <tuple>

namespace {

using Strings = std::vector<std::string>;
using Forms = std::map<QString, QByteArray>;

// Checks what a dragged face offers by asking the face list or the result model for its data
// directly, with no real drag session, and comparing it with the clipboard after a copy of the
// same row. Mouse and drop events are then sent by hand to test when a drag starts and that the
// program's own lists refuse a face. startOn() comes first in each test and leaves the reading ねこ
// selected, which the row numbers rely on. The find bar's helpers work only after find() has
// opened and filled it.
const QString kShiftJis = QStringLiteral("text/plain;charset=Shift_JIS");

const std::string kBunrui = "[Sections]\r\nねこ科=\r\nその他=\r\n\r\n"
                            "[ねこ科]\r\nねこ=\r\n\r\n"
                            "[その他]\r\nかお=\r\n";
// The two faces of ねこ are apart in the file but are rows 0 and 1 of its face list.
const std::string kKao = "ねこ\t(=^・^=)\tn\r\n"
                         "かお\t(・ω・)\tn\r\n"
                         "ねこ\tﾆｬｰ\tn\r\n";
// A dictionary export in UTF-8, as the file holds it.
const std::string kBear = "\u0295\u2022\u1D25\u2022\u0294";
// The third face starts with the byte FF, which never occurs in valid UTF-8, so it must show and
// travel as U+FFFD.
const std::string kMozcKao
    = "ねこ\t" + kBear + "\t顔文字\t\nねこ\t(=^・^=)\t顔文字\t\nねこ\t\xFF(x)\t顔文字\t\n";

// Every form the data holds but the lists' own mark.
Forms formsOf(const QMimeData& data)
{
    // The map sorts by format name, so two sets of data compare equal whatever order they list
    // their formats in.
    Forms forms;
    for (const QString& format : data.formats()) {
        if (format != TListBox::dragMimeType())
            forms[format] = data.data(format);
    }
    return forms;
}

enum class From { FaceList, Results };

// One face and the forms it must be offered in. The same row serves both sources because the query
// ねこ lists that reading's faces in the order of the face list. An empty shiftJis means the form
// must be absent, not present with no bytes.
struct DragCase {
    const char* name;
    // Found by the test library through its argument type; a failure then prints the case's name
    // instead of the raw bytes of the struct.
    friend void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }
    const char* fepKind;
    int row;                             // in the face list of ねこ, and among the results for ねこ
    std::string text;                    // UTF-8
    std::optional<std::string> shiftJis; // the Shift_JIS form, where the face has one
};

class FaceDragTest : public FormsFixture
{
protected:
    // Starts the form with one kind of dictionary. It uses ASSERT, which only leaves this
    // function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void startOn(const char* fepKind)
    {
        FepKind = fepKind;
        const bool mozc = FepKind == "Mozc";
        start(kBunrui, mozc ? "" : kKao);
        if (mozc) {
            // The UTF-8 bytes, with the broken one among them, go straight into the face file
            // after the start; the click handler then makes the form show them.
            writeBytes(kaoPath, kMozcKao);
            MainForm->YomiLBClick(MainForm);
        }
        ASSERT_EQ(MainForm->YomiLB->text(MainForm->YomiLB->itemIndex()), QStringLiteral("ねこ"));
    }
    static void find(const QString& query)
    {
        QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
        // The query arrives as text committed by an input method, the way Japanese text is typed,
        // and not as key presses.
        QInputMethodEvent committed;
        committed.setCommitString(query);
        QCoreApplication::sendEvent(MainForm->FindBar->FindEdt, &committed);
        QCoreApplication::processEvents(); // lay the shown bar out
    }
    // In viewport coordinates, and meaningful only once the bar has been laid out, which find()
    // sees to.
    static QPoint resultCentre(int row)
    {
        const QTreeView* list = MainForm->FindBar->ResultLV;
        return list->visualRect(list->model()->index(row, 0)).center();
    }
    // What a drag of the result selected now carries, as the view starts it.
    static std::unique_ptr<QMimeData> resultDragData()
    {
        QTreeView* list = MainForm->FindBar->ResultLV;
        // mimeData() hands its object to the caller, so it is owned here. It can be null, which
        // callers check before using it.
        return std::unique_ptr<QMimeData>(list->model()->mimeData(list->selectionModel()->selectedIndexes()));
    }
};

class FaceDragCaseTest : public FaceDragTest, public testing::WithParamInterface<std::tuple<DragCase, From>>
{};

TEST_P(FaceDragCaseTest, ADragCarriesTheFaceAsACopyPutsItOnTheClipboard)
{
    const auto& [param, from] = GetParam();
    ASSERT_NO_FATAL_FAILURE(startOn(param.fepKind));
    std::unique_ptr<QMimeData> carried;
    if (from == From::FaceList) {
        TListBox* faces = MainForm->KaoLB;
        // The row is selected first, because the drag data describes the selected face.
        click(faces, param.row);
        carried.reset(faces->dragData());
        EXPECT_EQ(faces->dragActions(), Qt::DropActions(Qt::CopyAction));
        EXPECT_EQ(carried->data(TListBox::dragMimeType()), QByteArray("KaoLB"));
        // The copy comes after the drag data was taken, and fills the clipboard for the comparison
        // at the end.
        doubleClick(faces, param.row);
    } else {
        find(QStringLiteral("ねこ"));
        QTreeView* results = MainForm->FindBar->ResultLV;
        ASSERT_TRUE(results->dragEnabled());
        EXPECT_EQ(results->model()->supportedDragActions(), Qt::DropActions(Qt::CopyAction));
        QTest::mouseClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, resultCentre(param.row));
        // The click before this made the row current, so the flags asked for are those of the row
        // under test.
        ASSERT_TRUE(results->model()->flags(results->currentIndex()) & Qt::ItemIsDragEnabled);
        carried = resultDragData();
        ASSERT_NE(carried, nullptr);
        EXPECT_FALSE(carried->hasFormat(TListBox::dragMimeType())) << "our lists would take it";
        QTest::mouseDClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, resultCentre(param.row));
    }
    EXPECT_EQ(carried->text().toStdString(), param.text);
    // Checked in both directions: a face without a Shift_JIS form must not offer one, not even an
    // empty or damaged one.
    EXPECT_EQ(carried->hasFormat(kShiftJis), param.shiftJis.has_value());
    if (param.shiftJis) {
        EXPECT_EQ(carried->data(kShiftJis).toStdString(), *param.shiftJis);
    }
    // The drag offers exactly what a copy of the same row offers.
    EXPECT_EQ(formsOf(*carried), formsOf(*QGuiApplication::clipboard()->mimeData()));
    // Compared with the expected text as well, since the drag and the copy could agree and both be
    // wrong.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), param.text);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FaceDragCaseTest,
    testing::Combine(testing::Values(DragCase{"ShiftJisFace", "IME", 0, "(=^・^=)", "(=^\x81\x45^=)"},
                                     DragCase{"HalfWidthKana", "IME", 1, "ﾆｬｰ", "\xC6\xAC\xB0"},
                                     DragCase{"UnicodeOnly", "Mozc", 0, kBear, std::nullopt},
                                     DragCase{
                                         "UnicodeWithAShiftJisForm", "Mozc", 1, "(=^・^=)", "(=^\x81\x45^=)"},
                                     DragCase{"BytesNotUtf8", "Mozc", 2, "\uFFFD(x)", std::nullopt}),
                     testing::Values(From::FaceList, From::Results)),
    [](const testing::TestParamInfo<std::tuple<DragCase, From>>& test) {
        // Joins both parameters into a unique name of letters only, such as
        // HalfWidthKanaFromTheResults; the five faces and two sources make ten tests.
        return std::string(std::get<0>(test.param).name)
               + (std::get<1>(test.param) == From::FaceList ? "FromTheFaceList" : "FromTheResults");
    });

// The mouse: a drag starts past the drag distance and copies nothing; a
// double-click copies as before.
TEST_F(FaceDragTest, TheMouseStartsADragPastTheDragDistanceAndADoubleClickStillCopies)
{
    ASSERT_NO_FATAL_FAILURE(startOn("IME"));
    TListBox* faces = MainForm->KaoLB;
    int asked = 0;
    // A copy of the form's own handler, taken before it is replaced. The wrapper calls this copy;
    // through a reference it would call itself without end.
    const auto form = faces->dragDataHandler;
    ASSERT_TRUE(form);
    faces->dragDataHandler = [&] {
        ++asked;
        return form();
    };
    // A known text, so that a copy made by the drag would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    const std::string bunruiBefore = readBytes(bunruiPath);
    const QPoint at = faces->itemRect(1).center();
    QTest::mousePress(faces->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // One pixel short of the distance must not ask for data, and the full distance, measured from
    // the press, must ask exactly once.
    QTest::mouseMove(faces->viewport(), at + QPoint(0, TListBox::DragDistance - 1));
    EXPECT_EQ(asked, 0);
    QTest::mouseMove(faces->viewport(), at + QPoint(0, TListBox::DragDistance));
    EXPECT_EQ(asked, 1);
    QTest::mouseRelease(
        faces->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(0, TListBox::DragDistance));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    // A copy would enter the face among the recent ones, so an empty list is further proof that
    // the drag copied nothing.
    EXPECT_TRUE(RecentFaces(RecentFaces::DefaultPath()).Load().empty());
    EXPECT_EQ(readBytes(bunruiPath), bunruiBefore);
    EXPECT_EQ(entries(faces), (Strings{"(=^・^=)", "ﾆｬｰ"}));

    doubleClick(faces, 1);
    // The double-click did not move the mouse, so the count stays at 1.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ﾆｬｰ"));
}

// Readings and categories carry only the lists' own mark, moved as before.
TEST_F(FaceDragTest, ReadingsAndCategoriesDragAsBefore)
{
    ASSERT_NO_FATAL_FAILURE(startOn("IME"));
    for (TListBox* list : {MainForm->YomiLB, MainForm->BunruiLB}) {
        const std::unique_ptr<QMimeData> carried(list->dragData());
        // The whole format list is compared, so any added form, such as plain text another program
        // could take, fails here.
        EXPECT_EQ(carried->formats(), QStringList{TListBox::dragMimeType()})
            << list->objectName().toStdString();
        EXPECT_EQ(carried->data(TListBox::dragMimeType()), list->objectName().toUtf8());
        EXPECT_FALSE(carried->hasText());
        // These lists rearrange their entries by dragging, hence a move, while a face is only ever
        // offered as a copy.
        EXPECT_EQ(list->dragActions(), Qt::DropActions(Qt::MoveAction));
    }
}

// A face let go over one of our lists is refused there and changes nothing.
TEST_F(FaceDragTest, AFaceDroppedOnOurListsDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startOn("IME"));
    click(MainForm->KaoLB, 1);
    // The events below hold bare pointers to the data, so both objects are kept until the end of
    // the test.
    const std::unique_ptr<QMimeData> fromFaces(MainForm->KaoLB->dragData());
    find(QStringLiteral("ねこ"));
    const std::unique_ptr<QMimeData> fromResults = resultDragData();
    ASSERT_NE(fromResults, nullptr);
    const std::string bunruiBefore = readBytes(bunruiPath);
    // Reads the three lists anew at each call, so the same function gives the state before and
    // after the drops.
    const auto shown = [] {
        return std::vector<Strings>{
            entries(MainForm->BunruiLB), entries(MainForm->YomiLB), entries(MainForm->KaoLB)};
    };
    const std::vector<Strings> before = shown();
    // The category list takes categories and readings by their list.
    EXPECT_FALSE(MainForm->BunruiLBDragOver(MainForm->KaoLB,
                                            MainForm->BunruiLB->itemRect(1).center().x(),
                                            MainForm->BunruiLB->itemRect(1).center().y()));
    // Two sources and three targets give six drops, among them a face let go over its own list.
    for (const QMimeData* carried : {fromFaces.get(), fromResults.get()}) {
        for (TListBox* list : {MainForm->BunruiLB, MainForm->YomiLB, MainForm->KaoLB}) {
            const QPointF at = list->itemRect(0).center();
            // Enter, move and drop follow in the order a real drag sends them.
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, carried, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &enter);
            QDragMoveEvent move(at.toPoint(), Qt::CopyAction, carried, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &move);
            EXPECT_FALSE(move.isAccepted()) << list->objectName().toStdString();
            // Sent although the move was refused, to show that the list does not act on a drop
            // that reaches it anyway.
            QDropEvent drop(at, Qt::CopyAction, carried, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &drop);
            EXPECT_FALSE(drop.isAccepted()) << list->objectName().toStdString();
        }
    }
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(readBytes(bunruiPath), bunruiBefore);
}

} // namespace
