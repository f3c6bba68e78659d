// A drag held over a long list: it scrolls at the edges and by the wheel,
// and the drag-over handler is asked again about the row that comes under
// the pointer. Drag events go to the viewport, in its coordinates, as Qt
// sends them.
#include "ui/widgets/ListBox.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kRows = 300;
constexpr int kRowHeight = 12;
constexpr int kVisibleRows = 16;

class DragScrollTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<std::string> entries;
        for (int i = 0; i < kRows; ++i)
            entries.push_back("C" + std::to_string(i));
        list.setEntries(entries);
        list.setAcceptDrops(true);
        // Whole rows only, so that the last one ends at the bottom edge.
        list.resize(120, kRowHeight * kVisibleRows + 2 * list.frameWidth());
        // The highlight as the main window keeps it: moved to each row that
        // takes the drag, gone with every redraw.
        list.dragOverHandler = [this](QObject*, int x, int y) {
            askedRow = list.itemAtPos(QPoint(x, y));
            if (askedRow == refusedRow)
                return false;
            if (!highlight.isNull())
                list.DrawFocusRect(highlight);
            highlight = list.itemRect(askedRow);
            list.DrawFocusRect(highlight);
            return true;
        };
        QObject::connect(&list, &TListBox::FocusRectsCleared, [this] { highlight = QRect(); });
        list.dragDropHandler = [this](QObject*, int x, int y) { droppedRow = list.itemAtPos(QPoint(x, y)); };
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        ASSERT_EQ(list.viewport()->height(), kRowHeight * kVisibleRows);
        carried.setData(TListBox::dragMimeType(), "BunruiLB");
    }

    void enter(const QPoint& at)
    {
        QDragEnterEvent event(at, Qt::MoveAction, &carried, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &event);
        ASSERT_TRUE(event.isAccepted());
        moveTo(at);
    }
    void moveTo(const QPoint& at)
    {
        QDragMoveEvent event(at, Qt::MoveAction, &carried, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &event);
    }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(list.viewport(), &event);
    }
    void dropAt(const QPoint& at)
    {
        QDropEvent event(at, Qt::MoveAction, &carried, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &event);
    }

    QPoint topEdge() const { return QPoint(list.viewport()->width() / 2, 2); }
    QPoint bottomEdge() const { return QPoint(list.viewport()->width() / 2, list.viewport()->height() - 3); }
    QPoint middle() const { return list.viewport()->rect().center(); }
    int scrolled() const { return list.verticalScrollBar()->value(); }

    TListBox list;
    QMimeData carried;
    int askedRow = -2;
    int refusedRow = -2;
    QRect highlight;
    int droppedRow = -2;
};

struct EdgeCase {
    const char* name;
    friend void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
    bool fromEnd;
    bool atTop;
    int reachedRow;
};

class EdgeScrollTest : public DragScrollTest, public testing::WithParamInterface<EdgeCase>
{};

TEST_P(EdgeScrollTest, HeldAtTheEdgeReachesTheFarEndAndTheDropGoesThere)
{
    if (GetParam().fromEnd)
        list.scrollToBottom();
    const QPoint at = GetParam().atTop ? topEdge() : bottomEdge();
    const int goal = GetParam().fromEnd ? 0 : list.verticalScrollBar()->maximum();
    ASSERT_GT(std::abs(goal - scrolled()), 250);

    enter(at);
    // At one row a step all the way it would take some 14 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrolled() == goal; }, 5000));
    EXPECT_EQ(askedRow, GetParam().reachedRow) << "the highlight stays where the rows were";
    EXPECT_EQ(list.focusRects(), std::vector<QRect>{list.itemRect(GetParam().reachedRow)});
    dropAt(at);
    EXPECT_EQ(droppedRow, GetParam().reachedRow);
}

INSTANTIATE_TEST_SUITE_P(Examples, EdgeScrollTest,
                         testing::Values(EdgeCase{"BottomEdge", false, false, kRows - 1},
                                         EdgeCase{"TopEdge", true, true, 0}),
                         [](const testing::TestParamInfo<EdgeCase>& test) {
                             return std::string(test.param.name);
                         });

enum class Stop { PointerLeavesTheEdgeZone, DragLeavesTheList, Drop };

class StopScrollTest : public DragScrollTest, public testing::WithParamInterface<Stop>
{};

TEST_P(StopScrollTest, ScrollingStops)
{
    enter(bottomEdge());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scrolled() >= 3; }, 2000));
    switch (GetParam()) {
    case Stop::PointerLeavesTheEdgeZone:
        moveTo(middle());
        break;
    case Stop::DragLeavesTheList:
        leave();
        break;
    case Stop::Drop:
        dropAt(bottomEdge());
        break;
    }
    const int stoppedAt = scrolled();
    QTest::qWait(300);
    EXPECT_EQ(scrolled(), stoppedAt);
}

std::string stopName(const testing::TestParamInfo<Stop>& test)
{
    switch (test.param) {
    case Stop::PointerLeavesTheEdgeZone:
        return "PointerLeavesTheEdgeZone";
    case Stop::DragLeavesTheList:
        return "DragLeavesTheList";
    case Stop::Drop:
        return "Drop";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(Examples, StopScrollTest,
                         testing::Values(Stop::PointerLeavesTheEdgeZone, Stop::DragLeavesTheList, Stop::Drop),
                         stopName);

// Qt's drag loop swallows every wheel event while a drag runs, as this does.
class WheelSwallower : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Wheel; }
};

TEST_F(DragScrollTest, WheelScrollsDuringADrag)
{
    WheelSwallower dragLoop;
    qApp->installEventFilter(&dragLoop);
    enter(middle());
    const int rowBefore = askedRow;
    ASSERT_FALSE(list.focusRects().empty());
    // The row the wheel brings under the pointer refuses the drop: the
    // highlight, scrolled away with its row, is not drawn back.
    refusedRow = rowBefore + QApplication::wheelScrollLines();
    QWheelEvent wheel(QPointF(middle()),
                      QPointF(list.viewport()->mapToGlobal(middle())),
                      QPoint(),
                      QPoint(0, -120),
                      Qt::LeftButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(list.viewport(), &wheel);
    EXPECT_EQ(scrolled(), QApplication::wheelScrollLines());
    EXPECT_EQ(askedRow, refusedRow);
    EXPECT_TRUE(list.focusRects().empty());
    leave();
    qApp->removeEventFilter(&dragLoop);
}

} // namespace
