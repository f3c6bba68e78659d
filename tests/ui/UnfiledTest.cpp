// "未分類の読みを「その他」へ": the count in the menu and the command.
#include "core/settings/Settings.h"
#include "tests/ui/FormsFixture.h"
#include "ui/base/Application.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/ListBox.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <ostream>

namespace {

using Strings = std::vector<std::string>;

class UnfiledTest : public FormsFixture
{};

TEST_F(UnfiledTest, TheMenuCountsTheReadingsFiledNowhereAndTheCommandFilesThem)
{
    start("[Sections]\r\nA=\r\nその他=\r\n\r\n[A]\r\nねこ=\r\n\r\n[その他]\r\nかお=\r\n",
          "ねこ\t(=^・^=)\tn\r\nいぬ\tU・ｪ・U\tn\r\nかお\t(・∀・)\tn\r\nうさぎ\t(/・x・)/"
          "\tn\r\nいぬ\t(∪´ω`)\tn\r\n");
    EXPECT_EQ(MainForm->FileUnfiledBtn->text(), QStringLiteral("未分類の読みを「その他」へ (2)(&U)"));
    const QList<QAction*> items = MainForm->ConfigMenu->actions();
    EXPECT_EQ(items.indexOf(MainForm->FileUnfiledBtn),
              items.indexOf(MainForm->ClearRecentBtn) + 1); // among the other new items

    MainForm->FileUnfiledBtn->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("2 件の読みを「その他」へ入れました。"));
    EXPECT_EQ(section("その他"), (Strings{"かお", "いぬ", "うさぎ"}));
    EXPECT_EQ(section("A"), (Strings{"ねこ"}));
    EXPECT_EQ(selectedRows(MainForm->BunruiLB), (std::vector<int>{1}));
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"いぬ", "うさぎ", "かお"}));
    EXPECT_EQ(MainForm->FileUnfiledBtn->text(), QStringLiteral("未分類の読みを「その他」へ(&U)"));

    // Nothing left: said so, and the file is left alone.
    const std::string before = readBytes(bunruiPath);
    MainForm->FileUnfiledBtn->trigger();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("「その他」へ入れる読みはありません。"));
    EXPECT_EQ(readBytes(bunruiPath), before);
}

// The count is a hint: a face file it cannot read leaves the caption
// without a number, and the lists, which need not read it, load.
struct UnreadableCase {
    const char* name;
    friend void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }
    void (*prepare)(const std::string& kaoFile);
};

class UnfiledUnreadableTest : public UnfiledTest, public testing::WithParamInterface<UnreadableCase>
{};

TEST_P(UnfiledUnreadableTest, LeavesTheCountOutAndSaysNothing)
{
    KaoFile = dir.file("faces.txt");
    GetParam().prepare(KaoFile);
    start("[Sections]\r\n空=\r\n", "");
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"空"});
    EXPECT_EQ(MainForm->FileUnfiledBtn->text(), QStringLiteral("未分類の読みを「その他」へ(&U)"));

    // The load counted as done: a dialog does not bring it, or an error, back.
    writeBytes(bunruiPath, sjis("[Sections]\r\n別=\r\n"));
    answerDialog(TModalDialog::mrOk);
    MainForm->About1->trigger();
    Application::guard([] { MainForm->FormActivate(MainForm); });
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(entries(MainForm->BunruiLB), Strings{"空"});
}

INSTANTIATE_TEST_SUITE_P(FaceFiles, UnfiledUnreadableTest,
                         testing::Values(UnreadableCase{"Missing", [](const std::string&) {}},
                                         UnreadableCase{"FolderInItsPlace",
                                                        [](const std::string& kaoFile) {
                                                            std::filesystem::create_directory(kaoFile);
                                                        }}),
                         [](const testing::TestParamInfo<UnreadableCase>& test) {
                             return std::string(test.param.name);
                         });

// A face file exported again while the program runs is counted again when
// the window comes back, from another program too.
TEST_F(UnfiledTest, TheCountFollowsTheFaceFileWhenTheWindowComesBack)
{
    const std::string kao = "ねこ\t(=^・^=)\tn\r\nいぬ\tU・ｪ・U\tn\r\n";
    start("[Sections]\r\nA=\r\n\r\n[A]\r\nねこ=\r\n", kao);
    ASSERT_EQ(MainForm->FileUnfiledBtn->text(), QStringLiteral("未分類の読みを「その他」へ (1)(&U)"));

    writeBytes(kaoPath, sjis(kao + "うさぎ\t(/・x・)/\tn\r\n"));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    MainForm->ApplicationDeactivated(); // the focus went on to another program
    MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    EXPECT_EQ(MainForm->FileUnfiledBtn->text(), QStringLiteral("未分類の読みを「その他」へ (2)(&U)"));

    // Gone meanwhile: no number, and nothing said.
    std::filesystem::remove(kaoPath);
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    EXPECT_EQ(MainForm->FileUnfiledBtn->text(), QStringLiteral("未分類の読みを「その他」へ(&U)"));
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
}

} // namespace
