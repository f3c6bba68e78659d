// "未分類の読みを「その他」へ": the count in the menu and the command.
#include "tests/ui/FormsFixture.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/ListBox.h"

#include <QAction>
#include <QMenu>

namespace {

using Strings = std::vector<std::string>;

class UnfiledTest : public FormsFixture
{};

TEST_F(UnfiledTest, TheMenuCountsTheReadingsFiledNowhereAndTheCommandFilesThem)
{
    start("[Sections]\r\nA=\r\nその他=\r\n\r\n[A]\r\nねこ=\r\n\r\n[その他]\r\nかお=\r\n",
          "ねこ\t(=^・^=)\tn\r\nいぬ\tU・ｪ・U\tn\r\nかお\t(・∀・)\tn\r\nうさぎ\t(/・x・)/"
          "\tn\r\nいぬ\t(∪´ω`)\tn\r\n");
    EXPECT_EQ(MainForm->N9->text(), QStringLiteral("未分類の読みを「その他」へ (2)(&U)"));
    const QList<QAction*> items = MainForm->ConfigMenu->actions();
    EXPECT_EQ(items.indexOf(MainForm->N9), items.indexOf(MainForm->N8) + 1); // among the other new items

    MainForm->N9->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("2 件の読みを「その他」へ入れました。"));
    EXPECT_EQ(section("その他"), (Strings{"かお", "いぬ", "うさぎ"}));
    EXPECT_EQ(section("A"), (Strings{"ねこ"}));
    EXPECT_EQ(selectedRows(MainForm->BunruiLB), (std::vector<int>{1}));
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"いぬ", "うさぎ", "かお"}));
    EXPECT_EQ(MainForm->N9->text(), QStringLiteral("未分類の読みを「その他」へ(&U)"));

    // Nothing left: said so, and the file is left alone.
    const std::string before = readBytes(bunruiPath);
    MainForm->N9->trigger();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("「その他」へ入れる読みはありません。"));
    EXPECT_EQ(readBytes(bunruiPath), before);
}

} // namespace
