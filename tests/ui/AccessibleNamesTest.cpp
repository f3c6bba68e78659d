// What a screen reader is told of the main window: the lists and the find
// field by name, and of each row the face, its reading and its category.
#include "core/kaofile/Face.h"
#include "core/state/FavoriteFaces.h"
#include "tests/ui/FindCollection.h"
#include "tests/ui/FormsFixture.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <ostream>

namespace {

using Strings = std::vector<std::string>;

using FindCollection::kBunrui;
using FindCollection::kKao;

class AccessibleNamesTest : public FormsFixture
{
protected:
    // Each row as the screen reader hears it, "name / description", from
    // the view's cells in the given column.
    static Strings heard(QWidget* view, int column = 0)
    {
        // A screen reader is told when the rows are replaced and asks anew;
        // offscreen nobody listens, so the view's interface from before,
        // with the rows it knew, is let go instead.
        if (QAccessibleInterface* before = QAccessible::queryAccessibleInterface(view))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(before));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        Strings rows;
        if (!list || !list->tableInterface()) {
            ADD_FAILURE() << view->objectName().toStdString() << " is no table to a screen reader";
            return rows;
        }
        QAccessibleTableInterface* table = list->tableInterface();
        for (int row = 0; row < table->rowCount(); ++row) {
            QAccessibleInterface* cell = table->cellAt(row, column);
            if (!cell) {
                ADD_FAILURE() << "no cell at " << row;
                continue;
            }
            rows.push_back(
                (cell->text(QAccessible::Name) + QStringLiteral(" / ") + cell->text(QAccessible::Description))
                    .toStdString());
        }
        return rows;
    }
    static void find(const QString& query)
    {
        QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
        QInputMethodEvent committed;
        committed.setCommitString(query);
        QCoreApplication::sendEvent(MainForm->FindBar->FindEdt, &committed);
    }
};

struct NameCase {
    const char* name;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
    QWidget* (*widget)();
    QAccessible::Role role;
    QString heard;
};

class WidgetNameTest : public AccessibleNamesTest, public testing::WithParamInterface<NameCase>
{};

TEST_P(WidgetNameTest, HasItsName)
{
    start(kBunrui, kKao);
    MainForm->FindBar->open();
    QWidget* widget = GetParam().widget();
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(QAccessible::Name), GetParam().heard);
    EXPECT_EQ(shown->role(), GetParam().role);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, WidgetNameTest,
    testing::Values(
        NameCase{"Categories", []() -> QWidget* { return MainForm->BunruiLB; }, QAccessible::List, "分類"},
        NameCase{"Readings", []() -> QWidget* { return MainForm->YomiLB; }, QAccessible::List, "読み"},
        NameCase{"Faces", []() -> QWidget* { return MainForm->KaoLB; }, QAccessible::List, "顔文字"},
        NameCase{"FindField",
                 []() -> QWidget* { return MainForm->FindBar->FindEdt; },
                 QAccessible::EditableText,
                 "検索"},
        NameCase{"Results",
                 []() -> QWidget* { return MainForm->FindBar->ResultLV; },
                 QAccessible::Tree,
                 "検索結果"}),
    [](const testing::TestParamInfo<NameCase>& test) { return std::string(test.param.name); });

// The category list names each category; the reading list adds the category
// shown to each reading, the face list the reading and the category to each
// face, and both follow another click.
TEST_F(AccessibleNamesTest, ListRowsSayTheirFaceReadingAndCategory)
{
    start(kBunrui, kKao);
    click(MainForm->BunruiLB, 0);
    EXPECT_EQ(heard(MainForm->BunruiLB), (Strings{"ねこ科 / ", "その他 / "}));
    EXPECT_EQ(heard(MainForm->YomiLB), (Strings{"こねこ / ねこ科", "ねこ / ねこ科"}));
    EXPECT_EQ(heard(MainForm->KaoLB), (Strings{"(=ﾟωﾟ=) / こねこ · ねこ科"}));
    click(MainForm->YomiLB, 1);
    EXPECT_EQ(heard(MainForm->KaoLB), (Strings{"(=^・^=) / ねこ · ねこ科", "ﾆｬｰ / ねこ · ねこ科"}));

    click(MainForm->BunruiLB, 1);
    EXPECT_EQ(heard(MainForm->YomiLB), (Strings{"かお / その他"}));
    EXPECT_EQ(heard(MainForm->KaoLB), (Strings{"(・ω・) / かお · その他"}));
}

// A result gives the face without the star a favourite is drawn with, then
// what marks it, its reading and its category: those it has.
TEST_F(AccessibleNamesTest, ResultRowsSayTheFaceThenItsReadingAndCategory)
{
    start(kBunrui, kKao);
    find(QStringLiteral("ねこ"));
    QTreeView* results = MainForm->FindBar->ResultLV;
    EXPECT_EQ(heard(results),
              (Strings{"(=^・^=) / ねこ · ねこ科",
                       "ﾆｬｰ / ねこ · ねこ科",
                       "(=ﾟωﾟ=) / こねこ · ねこ科",
                       "(^・ω・^) / まねこ"}));
    // The other columns are heard as they are shown.
    EXPECT_EQ(heard(results, 2), (Strings{"ねこ科 / ", "ねこ科 / ", "ねこ科 / ", " / "}));

    FavoriteFaces(FavoriteFaces::DefaultPath()).Add(Face::OfText("ﾆｬｰ", "ねこ", sjis("ねこ")));
    MainForm->FindBar->FindEdt->clear();
    find(QString());
    ASSERT_EQ(findResults(), Strings{"★ ﾆｬｰ|ねこ|ねこ科"});
    EXPECT_EQ(heard(results), Strings{"ﾆｬｰ / お気に入り · ねこ · ねこ科"});
}

} // namespace
