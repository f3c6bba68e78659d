// Faces too long for their row: the whole face in a tool tip, and the find
// bar's face column kept to half the bar.
#include "core/kaofile/Face.h"
#include "core/state/RecentFaces.h"
#include "tests/ui/FormsFixture.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

namespace {

const std::string kBunrui = "[Sections]\r\nかお=\r\n\r\n[かお]\r\nかお=\r\n";

std::string longFace()
{
    std::string face;
    for (int i = 0; i < 20; ++i)
        face += "(・ω・)";
    return face;
}

// A face with markup's characters, shown as it is.
std::string markupFace()
{
    std::string face;
    for (int i = 0; i < 12; ++i)
        face += "<b>(・ω・)</b>";
    return face;
}

class LongFaceTest : public FormsFixture
{
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        start(kBunrui,
              "かお\t(・ω・)\tn\r\n"
              "かお\t"
                  + longFace() + "\tn\r\n" + "かお\t" + markupFace() + "\tn\r\n" + "かお\t(^_^)\tn\r\n");
        click(MainForm->BunruiLB, 0);
        click(MainForm->YomiLB, 0);
    }

    // The tool tip the pointer resting there shows.
    static std::string toolTipAt(QAbstractItemView* view, const QPoint& at)
    {
        QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &event);
        return (QToolTip::isVisible() ? QToolTip::text() : QString()).toStdString();
    }
};

TEST_F(LongFaceTest, TheFaceListShowsACutFaceWholeInATipAndItsHintElsewhere)
{
    TListBox* list = MainForm->KaoLB;
    ASSERT_EQ(list->count(), 4);
    // Rows as wide as the list, the long faces cut.
    ASSERT_LE(list->itemRect(1).width(), list->viewport()->width());
    const QString hint = QStringLiteral("ダブルクリックでクリップボードへコピー");
    const QString markup = QString::fromStdString(markupFace());
    const struct {
        int row;
        QString tip;
    } cases[] = {
        {0, hint}, // whole in its row
        {1, QString::fromStdString(longFace())},
        {2,
         QStringLiteral("<p style=\"white-space:pre\">") + markup.toHtmlEscaped() + QStringLiteral("</p>")},
        {3, hint},
        {0, hint}, // and back
    };
    for (const auto& c : cases)
        EXPECT_EQ(toolTipAt(list, list->itemRect(c.row).center()), c.tip.toStdString()) << c.row;
}

TEST_F(LongFaceTest, TheFindBarsFaceColumnTakesAtMostHalfTheBar)
{
    RecentFaces(RecentFaces::DefaultPath()).Add({longFace(), "かお", sjis("かお")});
    QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    TFindBar* bar = MainForm->FindBar;
    QTreeView* results = bar->ResultLV;
    ASSERT_EQ(findResults(), (std::vector<std::string>{longFace() + "|かお|かお"}));
    for (const int width : {MainForm->width(), MainForm->width() * 2, MainForm->width() / 2}) {
        MainForm->resize(width, MainForm->height());
        QCoreApplication::processEvents();
        EXPECT_LE(results->header()->sectionSize(0), bar->width() / 2) << width;
        EXPECT_GT(results->header()->sectionSize(0), 0) << width;
        // The reading and the category stay in sight.
        EXPECT_LT(results->header()->sectionViewportPosition(2), results->viewport()->width()) << width;
    }
    // Dragged wider, it stops at its limit.
    results->header()->resizeSection(0, bar->width());
    EXPECT_LE(results->header()->sectionSize(0), bar->width() / 2);

    const QModelIndex face = results->model()->index(0, 0);
    EXPECT_EQ(toolTipAt(results, results->visualRect(face).center()), longFace());
}

} // namespace
