// The tip that says a face was copied: it takes no input, covers no face,
// and goes as soon as the list under it changes.
#include "tests/ui/FormsFixture.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTreeView>

namespace {

using Strings = std::vector<std::string>;

const std::string kBunrui = "[Sections]\r\nねこ科=\r\n\r\n[ねこ科]\r\nねこ=\r\nこねこ=\r\n";

std::string longFace()
{
    std::string face;
    for (int i = 0; i < 20; ++i)
        face += "(=^・^=)";
    return face;
}

class CopiedTipTest : public FormsFixture
{
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        // The short face last: the rows take its width, the long one is cut.
        start(kBunrui,
              "こねこ\t(=ﾟωﾟ=)\tn\r\n"
              "ねこ\t"
                  + longFace()
                  + "\tn\r\n"
                    "ねこ\tﾆｬｰ\tn\r\n");
        click(MainForm->BunruiLB, 0);
    }

    // The tip's label; none while no tip is shown.
    static QWidget* shownTip()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QLabel*>(widget) && widget->windowType() == Qt::ToolTip && widget->isVisible())
                return widget;
        return nullptr;
    }

    // Where a row's face is drawn, on the screen: from the cell's start to
    // the end of its text, or of its cell when it is cut.
    static QRect faceOnScreen(QAbstractItemView* view, int row)
    {
        const QModelIndex index = view->model()->index(row, 0);
        QRect face = view->visualRect(index);
        face.setWidth(std::min(face.width(), view->sizeHintForIndex(index).width()));
        return QRect(view->viewport()->mapToGlobal(face.topLeft()), face.size());
    }

    // The tip is over no face of the list.
    static void expectCoversNoFace(QAbstractItemView* view, const std::string& name)
    {
        const QWidget* tip = shownTip();
        ASSERT_NE(tip, nullptr) << name;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            EXPECT_FALSE(tip->geometry().intersects(faceOnScreen(view, row))) << name << ": row " << row;
    }

    static void type(const QString& text)
    {
        MainForm->FindBar->FindEdt->clear();
        QInputMethodEvent committed;
        committed.setCommitString(text);
        QCoreApplication::sendEvent(MainForm->FindBar->FindEdt, &committed);
    }
};

// Clicks go through it to the list under it: a double-click there in the
// tip's time copies.
TEST_F(CopiedTipTest, TheTipTakesNoInput)
{
    click(MainForm->YomiLB, 1);
    doubleClick(MainForm->KaoLB, 1);
    const QWidget* tip = shownTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(tip->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(tip->isActiveWindow());
}

// A face too long for its row reaches under the row's end: the tip goes
// past it, or before the list where the screen ends; short faces leave the
// row's end to it.
TEST_F(CopiedTipTest, TheTipCoversNoFace)
{
    click(MainForm->YomiLB, 1);
    ASSERT_EQ(entries(MainForm->KaoLB), (Strings{longFace(), "ﾆｬｰ"}));
    const QRect screen = MainForm->screen()->availableGeometry();
    const struct {
        std::string name;
        int row;
        int windowRight; // where the window's frame ends, on the screen
    } cases[] = {
        {"a short face", 1, screen.left() + 500},
        {"a cut face", 0, screen.left() + 500},
        {"a cut face at the screen's edge", 0, screen.right()},
    };
    for (const auto& c : cases) {
        MainForm->move(c.windowRight - MainForm->frameGeometry().width() + 1, screen.top() + 50);
        QCoreApplication::processEvents();
        doubleClick(MainForm->KaoLB, c.row);
        expectCoversNoFace(MainForm->KaoLB, c.name);
        const QWidget* tip = shownTip();
        ASSERT_NE(tip, nullptr) << c.name;
        EXPECT_TRUE(screen.contains(tip->geometry())) << c.name;
        // Still on the copied row, so that it names it.
        const QRect row = MainForm->KaoLB->itemRect(c.row);
        EXPECT_LE(std::abs(tip->geometry().center().y()
                           - MainForm->KaoLB->viewport()->mapToGlobal(row.center()).y()),
                  1)
            << c.name;
    }
}

// Another reading picked, another query typed: the rows under the tip are
// others, and the tip goes at once; the next double-click copies.
TEST_F(CopiedTipTest, TheTipGoesWhenTheListUnderItChanges)
{
    click(MainForm->YomiLB, 0);
    doubleClick(MainForm->KaoLB, 0);
    ASSERT_NE(shownTip(), nullptr);
    click(MainForm->YomiLB, 1);
    EXPECT_EQ(shownTip(), nullptr) << "the face list was filled again";
    doubleClick(MainForm->KaoLB, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), longFace());
    ASSERT_NE(shownTip(), nullptr);

    // The find bar's rows.
    QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
    type(QStringLiteral("こねこ"));
    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("(=ﾟωﾟ=)"));
    ASSERT_NE(shownTip(), nullptr);
    expectCoversNoFace(MainForm->FindBar->ResultLV, "find bar");
    type(QStringLiteral("ねこ"));
    EXPECT_EQ(shownTip(), nullptr) << "the results were replaced";
}

} // namespace
