// The main window kept in the settings store when it closes and put back at
// the next start, and the zoom of the lists.
#include "core/settings/Settings.h"
#include "tests/ui/FormsFixture.h"
#include "ui/forms/Forms.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/main/WindowLayoutSync.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"

#include <QFontInfo>
#include <QInputMethodEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>
#include <filesystem>
#include <ostream>

namespace {

using Strings = std::vector<std::string>;

// Two sections with one reading each. The faces that follow give ねこ two entries and かお one, which
// the search test counts on.
const std::string kBunrui = "[Sections]\r\nねこ科=\r\nその他=\r\n\r\n"
                            "[ねこ科]\r\nねこ=\r\n\r\n"
                            "[その他]\r\nかお=\r\n";
const std::string kKao = "ねこ\t(=^・^=)\tn\r\n"
                         "ねこ\tﾆｬｰ\tn\r\n"
                         "かお\t(・ω・)\tn\r\n";

// Plays the program's closing and next start within one test. A test either starts with the given
// files and closes the window, so that the layout gets stored, or writes the settings file itself
// with store; restart then builds the forms anew from what the file holds.
class WindowLayoutTest : public FormsFixture
{
protected:
    void TearDown() override
    {
        FormsFixture::TearDown();
        // The settings outlive the test, so a layout left in them would shape the window of the
        // next one.
        settings.windowLayout = {};
    }

    std::string settingsFile() const { return dir.file("config/Kirinoha.conf"); }
    void store(const std::string& values)
    {
        // Replaces the whole file, so values from an earlier call are gone. The folder may not
        // exist yet when a test stores before anything has started.
        std::filesystem::create_directories(dir.file("config"));
        writeBytes(settingsFile(), "[Nikoriba]\r\n" + values);
    }
    // The user closes the window and says yes.
    void closeWindow()
    {
        // The answer has to be ready before the command runs, since the question about closing
        // comes up inside trigger.
        answerDialog(TModalDialog::mrOk);
        MainForm->Exit2->trigger();
        // A fatal failure here leaves only this helper; the test that called it goes on.
        ASSERT_FALSE(MainForm->isVisible());
    }
    // A new start: the settings read, the forms made again, the window shown.
    void restart()
    {
        // The old window goes first, and the layout is read before the new forms are made, so that
        // nothing of the old window can pass for a stored value.
        DestroyForms();
        settings.windowLayout = LoadWindowLayout();
        createForms();
        showMain();
    }
    static int rowHeight(const TListBox* list) { return list->itemRect(0).height(); }
    // QFontInfo tells the size of the font really used, which may differ from the one asked for.
    static int pixelSize(const QWidget* widget) { return QFontInfo(widget->font()).pixelSize(); }
    static QRect available() { return MainForm->screen()->availableGeometry(); }
};

TEST_F(WindowLayoutTest, FirstStartLooksAsAlwaysAndAnUnchangedWindowComesBackTheSame)
{
    start(kBunrui, kKao);
    const QRect first = MainForm->geometry();
    const QList<int> columns = MainForm->Splitter->sizes();
    EXPECT_EQ(MainForm->pos(), QPoint(292, 208));
    EXPECT_EQ(first.width(), 415);
    EXPECT_EQ(MainForm->layoutSync().fontPixelSize(), 12);
    EXPECT_EQ(rowHeight(MainForm->KaoLB), 12);
    // Qt sets this attribute on a widget that was given a font of its own; while it is clear the
    // list inherits the application's.
    EXPECT_FALSE(MainForm->KaoLB->testAttribute(Qt::WA_SetFont)) << "the lists follow the program's font";
    closeWindow();
    restart();
    EXPECT_EQ(MainForm->geometry(), first);
    EXPECT_EQ(MainForm->Splitter->sizes(), columns);
    EXPECT_FALSE(MainForm->FindBar->isVisible());
    EXPECT_EQ(rowHeight(MainForm->KaoLB), 12);
}

TEST_F(WindowLayoutTest, TheStoredPlaceSizeAndColumnsAreTheWindowsAtStart)
{
    store("WindowRect=40,30,520,300\r\nColumnWidths=100,250,164\r\n");
    writeBytes(bunruiPath, sjis(kBunrui));
    writeBytes(kaoPath, sjis(kKao));
    restart();
    EXPECT_EQ(MainForm->pos(), QPoint(40, 30));
    EXPECT_EQ(MainForm->size(), QSize(520, 300));
    // The columns add up to 514, which leaves 6 of the window's 520 pixels for what lies around
    // and between them. QSplitter would share out a difference, and the sizes would not come back
    // exactly.
    EXPECT_EQ(MainForm->Splitter->sizes(), (QList<int>{100, 250, 164}));
}

TEST_F(WindowLayoutTest, ColumnsTheUserMovedAreThoseOfTheNextStart)
{
    start(kBunrui, kKao);
    MainForm->resize(600, 280);
    // Lets the resize reach the layout, so that the splitter already has its new width when the
    // columns are set.
    QTest::qWait(0);
    MainForm->Splitter->setSizes({60, 300, 234});
    const QList<int> left = MainForm->Splitter->sizes();
    // Makes sure the splitter took the sizes as given: 594 pixels in a window of 600. If it had
    // adjusted them, the stored line looked for below would be a different one.
    ASSERT_EQ(left, (QList<int>{60, 300, 234}));
    closeWindow();
    EXPECT_NE(readBytes(settingsFile()).find("ColumnWidths=60,300,234\r\n"), std::string::npos);
    restart();
    EXPECT_EQ(MainForm->size(), QSize(600, 280));
    EXPECT_EQ(MainForm->Splitter->sizes(), left);
}

// A window left on a screen that is gone, or larger than this one.
TEST_F(WindowLayoutTest, AStoredWindowTheScreenCannotHoldIsMovedAndShrunkOntoIt)
{
    writeBytes(bunruiPath, sjis(kBunrui));
    writeBytes(kaoPath, sjis(kKao));
    // One window lies past the right and bottom edges, one wholly to the left (from -900 it ends
    // before -485), and one is larger than the screen. Only the last may lose its size.
    const struct {
        const char* rect;
        bool shrunk;
    } cases[] = {{"3000,2000,415,250", false}, {"-900,100,415,250", false}, {"100,100,5000,4000", true}};
    for (const auto& c : cases) {
        store(std::string("WindowRect=") + c.rect + "\r\n");
        restart();
        // The place is that of the frame, which the platform adds after
        // the window was fitted.
        EXPECT_TRUE(available().contains(MainForm->pos())) << c.rect;
        // A shrunk window fills the available area, so with a frame around it its geometry need
        // not lie within that area; only the size is compared.
        if (c.shrunk) {
            EXPECT_EQ(MainForm->size(), available().size()) << c.rect;
        } else {
            EXPECT_TRUE(available().contains(MainForm->geometry())) << c.rect;
            EXPECT_EQ(MainForm->size(), QSize(415, 250)) << c.rect;
        }
    }
}

// Past what X11 can place a window at is no place the window was left: the
// first place, not one pushed against a screen's edge.
TEST_F(WindowLayoutTest, AStoredPlaceNoWindowCouldHaveGivesTheFirstPlace)
{
    start(kBunrui, kKao);
    const QRect first = MainForm->geometry();
    // X11 keeps positions in 16 bits with a sign, so 32768 is the first value too large. Each
    // rectangle has one bad coordinate beside a good one, so that neither axis can go unchecked.
    for (const char* rect : {"40,99999,520,300",
                             "40,-99999,520,300",
                             "40,32768,520,300",
                             "99999,30,520,300",
                             "-99999,30,520,300"}) {
        store(std::string("WindowRect=") + rect + "\r\n");
        restart();
        EXPECT_EQ(MainForm->geometry(), first) << rect;
        EXPECT_EQ(MainForm->pos(), QPoint(292, 208)) << rect;
    }
}

TEST_F(WindowLayoutTest, MalformedValuesGiveTheFirstLook)
{
    start(kBunrui, kKao);
    const QRect first = MainForm->geometry();
    const QList<int> columns = MainForm->Splitter->sizes();
    // Four faults at once: a negative width, a column that is no number, a word where the program
    // writes 1, and a size beyond the 48 at which zooming stops. Each value has to fall back to
    // its default.
    store("WindowRect=40,30,-520,300\r\nColumnWidths=100,abc,164\r\nFindBarOpen=yes\r\nFontSize=500\r\n");
    restart();
    EXPECT_EQ(MainForm->geometry(), first);
    EXPECT_EQ(MainForm->Splitter->sizes(), columns);
    EXPECT_FALSE(MainForm->FindBar->isVisible());
    EXPECT_EQ(MainForm->layoutSync().fontPixelSize(), 12);
    EXPECT_EQ(rowHeight(MainForm->KaoLB), 12);
}

TEST_F(WindowLayoutTest, AnOpenFindBarOpensAgainOnTheFilesAndTheWindowIsAsTall)
{
    start(kBunrui, kKao);
    const int withoutBar = MainForm->height();
    QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(MainForm->FindBar->isVisible());
    const QRect left = MainForm->geometry();
    ASSERT_GT(left.height(), withoutBar);
    closeWindow();
    EXPECT_NE(readBytes(settingsFile()).find("FindBarOpen=1\r\n"), std::string::npos);
    // Had the height been stored with the bar in it, opening the bar at the next start would add
    // its room a second time, and the window would grow with every restart.
    EXPECT_NE(readBytes(settingsFile()).find("WindowRect=292,208,415," + std::to_string(withoutBar) + "\r\n"),
              std::string::npos)
        << "the height is stored without the bar";

    restart();
    ASSERT_TRUE(MainForm->FindBar->isVisible());
    EXPECT_EQ(MainForm->geometry(), left);
    // It searches the face file the lists show.
    QInputMethodEvent committed;
    // Committed as an input method would do it, since the text is Japanese.
    committed.setCommitString(QStringLiteral("ねこ"));
    QCoreApplication::sendEvent(MainForm->FindBar->FindEdt, &committed);
    const QAbstractItemModel* found = MainForm->FindBar->ResultLV->model();
    // The face file holds two faces for ねこ, and the first of them in the file is the first result.
    ASSERT_EQ(found->rowCount(), 2);
    EXPECT_EQ(found->index(0, 0).data().toString(), QStringLiteral("(=^・^=)"));

    // Closed again, it stays closed, and the window is as tall as before it.
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Escape);
    closeWindow();
    restart();
    EXPECT_FALSE(MainForm->FindBar->isVisible());
    EXPECT_EQ(MainForm->height(), withoutBar);
}

// However tall the window was left, the bar adds its own room below the
// lists and leaves theirs as it was.
TEST_F(WindowLayoutTest, TheBarLeavesATallWindowsListsAsTheyWere)
{
    store("WindowRect=40,30,520,420\r\n");
    writeBytes(bunruiPath, sjis(kBunrui));
    writeBytes(kaoPath, sjis(kKao));
    restart();
    // The lists' height is measured only after pending layout work is done; the same wait follows
    // the opening of the bar.
    QTest::qWait(0);
    const int lists = MainForm->Splitter->height();
    // The lists must be well above their least height, or the comparison below would say little.
    ASSERT_GT(lists, 300);
    QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(MainForm->FindBar->isVisible());
    QTest::qWait(0);
    EXPECT_EQ(MainForm->Splitter->height(), lists);
    EXPECT_GT(MainForm->height(), 420);
}

// The bar never takes the window past the screen's bottom edge: the window
// grows as far as the edge lets it, the lists give up what is missing down
// to their minimum, and only then is the bar shorter. Closed, the bar gives
// back what the window grew by.
struct BarRoomCase {
    const char* name;
    friend void PrintTo(const BarRoomCase& c, std::ostream* os) { *os << c.name; }
    int roomBelow; // between the window's frame and the screen's bottom edge
    int height;
    bool atStart;          // left open: opens again at the start
    bool tooShort = false; // for the lists' and the bar's least height
};

class BarRoomTest : public WindowLayoutTest, public testing::WithParamInterface<BarRoomCase>
{};

TEST_P(BarRoomTest, TheBarStaysOnTheScreen)
{
    // The least height the lists are expected to keep, whatever the bar takes.
    constexpr int kMinListsHeight = 80;
    const BarRoomCase& c = GetParam();
    start(kBunrui, kKao);
    // The frame's height depends on the platform, so the window is first started once just to
    // measure it.
    const int frame = MainForm->frameGeometry().height() - MainForm->height();
    // Places the window so that exactly roomBelow pixels stay free under its frame. bottom() is
    // the last row inside the area, hence the 1. On an area of 800 rows from 0 with no frame, 100
    // below and a height of 500 give 799 + 1 - 100 - 500 = 200.
    const int top = available().bottom() + 1 - c.roomBelow - c.height - frame;
    // On a screen too small for the case the window would be moved or shrunk, and the numbers
    // below would no longer hold.
    ASSERT_GE(top, available().top());
    store("WindowRect=10," + std::to_string(top) + ",600," + std::to_string(c.height) + "\r\n"
          + (c.atStart ? "FindBarOpen=1\r\n" : ""));
    restart();
    QTest::qWait(0);
    // The bar opens in one of two ways, by the stored FindBarOpen=1 or by Ctrl+F, and both must
    // end in the same heights.
    if (!c.atStart) {
        ASSERT_EQ(MainForm->height(), c.height);
        QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
    }
    ASSERT_TRUE(MainForm->FindBar->isVisible());
    QTest::qWait(0);

    const int spacing = MainForm->Panel1->layout()->spacing();
    const int barHint = MainForm->FindBar->sizeHint().height();
    // When the lists' and the bar's least heights do not fit together, both get just that, and the
    // screen's edge is not checked.
    if (c.tooShort) {
        // The least both need, past the edge.
        EXPECT_EQ(MainForm->FindBar->height(), MainForm->FindBar->minimumSizeHint().height());
        EXPECT_EQ(MainForm->Splitter->height(), kMinListsHeight);
    } else {
        EXPECT_LE(MainForm->frameGeometry().bottom(), available().bottom());
        // The window grows by what the bar and the gap want or by the room below, whichever is
        // less. If they wanted 150 with 100 free, a window of 500 would become 600, and the lists
        // would give up the other 50.
        EXPECT_EQ(MainForm->height(), c.height + std::min(c.roomBelow, barHint + spacing));
        // The bar has its full height as long as the lists can keep their 80 pixels, and otherwise
        // what is left of the panel.
        EXPECT_EQ(MainForm->FindBar->height(),
                  std::min(barHint, MainForm->Panel1->height() - spacing - kMinListsHeight));
    }
    EXPECT_GE(MainForm->Splitter->height(), kMinListsHeight);
    // Lists, gap and bar fill the panel exactly, so nothing overlaps and no strip is left empty.
    EXPECT_EQ(MainForm->Splitter->height() + spacing + MainForm->FindBar->height(),
              MainForm->Panel1->height());

    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Escape);
    // Holds for every case, also when the bar was open from the start or was cut short: what
    // remains is the stored height.
    EXPECT_EQ(MainForm->height(), c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarRoomTest,
    testing::Values(BarRoomCase{"RoomForAll", 400, 300, false}, BarRoomCase{"SomeRoom", 100, 500, false},
                    BarRoomCase{"AtTheEdge", 0, 600, false}, BarRoomCase{"ShortAtTheEdge", 0, 300, false},
                    BarRoomCase{"SomeRoomAtStart", 100, 500, true},
                    BarRoomCase{"AtTheEdgeAtStart", 0, 600, true},
                    BarRoomCase{"ShortAtTheEdgeAtStart", 0, 300, true},
                    BarRoomCase{"TooShortForBoth", 0, 200, false, true}),
    [](const testing::TestParamInfo<BarRoomCase>& test) { return std::string(test.param.name); });

struct ZoomKey {
    const char* name;
    friend void PrintTo(const ZoomKey& c, std::ostream* os) { *os << c.name; }
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int pixels; // from the first 12
};

class ZoomKeyTest : public WindowLayoutTest, public testing::WithParamInterface<ZoomKey>
{};

TEST_P(ZoomKeyTest, ChangesTheListsAndResultsTogether)
{
    start(kBunrui, kKao);
    QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
    // Taken before the size changes, as the menus and the search field must keep their fonts while
    // the lists and results zoom.
    const QFont menuFont = MainForm->ConfigMenu->font();
    const QFont barFont = MainForm->menuBar()->font();
    const QFont fieldFont = MainForm->FindBar->FindEdt->font();
    MainForm->layoutSync().setFontPixelSize(16); // so that Ctrl+0 and Ctrl+- show too
    // From 16 one step up gives 18 and one step down 14, while Ctrl+0 gives 12 wherever the size
    // stood.
    QTest::keyClick(MainForm->KaoLB, GetParam().key, GetParam().modifiers);
    const int pixels = GetParam().pixels;
    EXPECT_EQ(MainForm->layoutSync().fontPixelSize(), pixels);
    for (const TListBox* list : {MainForm->BunruiLB, MainForm->YomiLB, MainForm->KaoLB}) {
        EXPECT_EQ(pixelSize(list), pixels) << list->objectName().toStdString();
        // A row is exactly as tall as the font's pixel size, with nothing added between rows.
        EXPECT_EQ(rowHeight(list), pixels) << list->objectName().toStdString();
    }
    EXPECT_EQ(pixelSize(MainForm->FindBar->ResultLV), pixels);
    EXPECT_EQ(MainForm->ConfigMenu->font(), menuFont);
    EXPECT_EQ(MainForm->menuBar()->font(), barFont);
    EXPECT_EQ(MainForm->FindBar->FindEdt->font(), fieldFont);
}

// Zooming in has several spellings because plus shares a key with the equals sign on many
// keyboards, with or without Shift, and the keypad's keys carry a modifier of their own.
INSTANTIATE_TEST_SUITE_P(
    Keys, ZoomKeyTest,
    testing::Values(ZoomKey{"CtrlPlus", Qt::Key_Plus, Qt::ControlModifier, 18},
                    ZoomKey{"CtrlEqual", Qt::Key_Equal, Qt::ControlModifier, 18},
                    ZoomKey{"CtrlShiftEqual", Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, 18},
                    ZoomKey{"CtrlShiftPlus", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 18},
                    ZoomKey{"KeypadPlus", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 18},
                    ZoomKey{"CtrlMinus", Qt::Key_Minus, Qt::ControlModifier, 14},
                    ZoomKey{"KeypadMinus", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 14},
                    ZoomKey{"CtrlZero", Qt::Key_0, Qt::ControlModifier, 12}),
    [](const testing::TestParamInfo<ZoomKey>& test) { return std::string(test.param.name); });

TEST_F(WindowLayoutTest, ZoomGrowsTheRowsAndCtrlZeroGivesTheFirstLookBack)
{
    start(kBunrui, kKao);
    const int first = rowHeight(MainForm->KaoLB);
    const QFont firstFont = MainForm->KaoLB->font();
    QTest::keyClick(MainForm->KaoLB, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(MainForm->KaoLB, Qt::Key_Plus, Qt::ControlModifier);
    // Two steps take the rows from 12 to 16; a single one would end at first + 2, so this shows
    // that both counted.
    EXPECT_GT(rowHeight(MainForm->KaoLB), first + 2);
    EXPECT_EQ(MainForm->KaoLB->itemRect(1).top(), rowHeight(MainForm->KaoLB)) << "rows overlap";
    QTest::keyClick(MainForm->KaoLB, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(rowHeight(MainForm->KaoLB), first);
    EXPECT_EQ(MainForm->KaoLB->font(), firstFont);
    // Going back must take the lists' own font away again, not give them one of 12 pixels;
    // otherwise they would no longer follow the application's font.
    EXPECT_FALSE(MainForm->KaoLB->testAttribute(Qt::WA_SetFont));

    // The range's ends hold.
    for (int i = 0; i < 30; ++i)
        MainForm->layoutSync().zoomBy(1);
    // A step is two pixels, so 30 steps from 12 would reach 72; the size stops at 48.
    EXPECT_EQ(MainForm->layoutSync().fontPixelSize(), 48);
    for (int i = 0; i < 30; ++i)
        MainForm->layoutSync().zoomBy(-1);
    // 30 steps down from 48 would end below zero; the size stops at 8, and the rows shrink with
    // it.
    EXPECT_EQ(MainForm->layoutSync().fontPixelSize(), 8);
    EXPECT_EQ(rowHeight(MainForm->KaoLB), 8);
}

TEST_F(WindowLayoutTest, CtrlWheelZoomsAndDoesNotScroll)
{
    start(kBunrui, kKao);
    TListBox* list = MainForm->KaoLB;
    for (int i = 0; i < 200; ++i)
        list->addUtf8Bytes("(・ω・)" + std::to_string(i));
    // Sends one wheel turn to the middle of the view. The delta is in Qt's units, where 120 is one
    // notch, and a positive one turns away from the user. sendEvent returns after the event is
    // handled, so results can be read at once.
    const auto wheel = [](QWidget* view, int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at = view->rect().center();
        QWheelEvent event(at,
                          view->mapToGlobal(at),
                          QPoint(),
                          QPoint(0, delta),
                          Qt::NoButton,
                          modifiers,
                          Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(view, &event);
    };
    QTest::qWait(0); // the rows laid out, the scroll bar's range set
    wheel(list->viewport(), -120, Qt::NoModifier);
    const int scrolled = list->verticalScrollBar()->value();
    // The list must have moved off the top, or a later scroll upwards could not show in the bar's
    // value.
    ASSERT_GT(scrolled, 0) << "the wheel alone scrolls";

    wheel(list->viewport(), 120, Qt::ControlModifier);
    EXPECT_EQ(MainForm->layoutSync().fontPixelSize(), 14);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    // A fine wheel's small steps add up to one notch.
    for (int i = 0; i < 3; ++i)
        wheel(list->viewport(), -40, Qt::ControlModifier);
    // Three times -40 make -120, one notch, so the size goes one step back from 14 to 12; had each
    // event counted as a step, it would be 8.
    EXPECT_EQ(MainForm->layoutSync().fontPixelSize(), 12);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);

    QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
    wheel(MainForm->FindBar->ResultLV->viewport(), 240, Qt::ControlModifier);
    // 240 is two notches in one event, so two steps from 12. Turning the wheel over the results
    // zooms the lists as well.
    EXPECT_EQ(MainForm->layoutSync().fontPixelSize(), 16);
    EXPECT_EQ(pixelSize(MainForm->YomiLB), 16);
}

TEST_F(WindowLayoutTest, TheSizeIsStoredOnCloseAndBackAtTheNextStart)
{
    start(kBunrui, kKao);
    MainForm->layoutSync().zoomBy(2);
    closeWindow();
    // Two steps of two pixels on top of 12.
    EXPECT_NE(readBytes(settingsFile()).find("FontSize=16\r\n"), std::string::npos);
    restart();
    EXPECT_EQ(MainForm->layoutSync().fontPixelSize(), 16);
    EXPECT_EQ(pixelSize(MainForm->KaoLB), 16);
    EXPECT_EQ(rowHeight(MainForm->KaoLB), 16);
    EXPECT_EQ(pixelSize(MainForm->FindBar->ResultLV), 16);
}

TEST_F(WindowLayoutTest, NothingIsStoredUntilTheCloseIsConfirmed)
{
    start(kBunrui, kKao);
    MainForm->layoutSync().zoomBy(2);
    answerDialog(TModalDialog::mrCancel);
    MainForm->Exit2->trigger();
    ASSERT_TRUE(MainForm->isVisible());
    // The file may not exist at all, so it is read only if it does; if it is there, it must not
    // hold the size.
    EXPECT_FALSE(exists(settingsFile()) && readBytes(settingsFile()).find("FontSize") != std::string::npos);
}

TEST_F(WindowLayoutTest, AStoreThatCannotBeWrittenDoesNotStopTheClose)
{
    start(kBunrui, kKao);
    // A folder of that name cannot be opened as a file for writing, so storing the layout is bound
    // to fail. The window must still close, and without a message.
    std::filesystem::create_directories(settingsFile()); // a folder where the file goes
    closeWindow();
    EXPECT_TRUE(messages.empty());
}

} // namespace
