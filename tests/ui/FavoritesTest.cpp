// The favourite faces: the popups of the face list and the find bar's
// results, the marked rows of an empty query, and the exports' order.
#include "core/export/QuickPhraseExport.h"
#include "core/kaofile/Face.h"
#include "core/state/FavoriteFaces.h"
#include "core/state/RecentFaces.h"
#include "tests/ui/FormsFixture.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/main/FavoritePopups.h"
#include "ui/forms/main/FindBarController.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/ListBox.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

using Strings = std::vector<std::string>;
using Entry = Face;
using Entries = std::vector<Entry>;

const std::string kBunrui = "[Sections]\r\nねこ科=\r\nその他=\r\n\r\n"
                            "[ねこ科]\r\nねこ=\r\nこねこ=\r\n\r\n"
                            "[その他]\r\nかお=\r\n";
const std::string kKao = "ねこ\t(=^・^=)\tn\r\n"
                         "かお\t(・ω・)\tn\r\n"
                         "こねこ\t(=ﾟωﾟ=)\tn\r\n"
                         "ねこ\tﾆｬｰ\tn\r\n";

class FavoritesTest : public FormsFixture
{
protected:
    // A face under a reading, as the lists hold it.
    static Entry entry(const std::string& face, const std::string& yomi) { return {face, yomi, sjis(yomi)}; }
    static Entries favorites() { return FavoriteFaces(FavoriteFaces::DefaultPath()).Load(); }

    void openBar()
    {
        QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(MainForm->FindBar->isVisible());
        QCoreApplication::processEvents(); // lay the shown bar out
    }
    static Strings results() { return findResults(); }
    // Shows the face list of ねこ with ﾆｬｰ selected.
    void selectNyaa()
    {
        click(MainForm->BunruiLB, 0);
        click(MainForm->YomiLB, 1);
        ASSERT_EQ(entries(MainForm->KaoLB), (Strings{"(=^・^=)", "ﾆｬｰ"}));
        click(MainForm->KaoLB, 1);
        MainForm->KaoLB->setFocus();
    }

    // Opens a popup by open(); the item's text while it is shown, or
    // nothing when no popup came up. The item is chosen when choose is set.
    static std::optional<QString> popupItem(QMenu* popup, const std::function<void()>& open, bool choose)
    {
        std::optional<QString> text;
        QTimer::singleShot(0, popup, [&] {
            if (!popup->isVisible())
                return;
            text = MainForm->favorites().FavoriteBtn->text();
            if (choose)
                MainForm->favorites().FavoriteBtn->trigger();
            popup->close();
        });
        open();
        // A popup that did not come up leaves the timer for the next one.
        QCoreApplication::processEvents();
        return text;
    }
    static void shiftF10(QWidget* list) { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); }
    // The Menu key and the right button reach a list as a context menu
    // event: the key's at the list, the button's at its viewport.
    static void contextMenu(QAbstractItemView* list, QContextMenuEvent::Reason reason, const QPoint& at)
    {
        QWidget* target
            = reason == QContextMenuEvent::Keyboard ? static_cast<QWidget*>(list) : list->viewport();
        QContextMenuEvent event(reason, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
    }
};

const std::string kAdd = "お気に入りに追加(&A)";
const std::string kRemove = "お気に入りから外す(&A)";

// The popup of the face list offers to add the selected face under the
// reading shown, then to take it out again, by each way of opening it.
TEST_F(FavoritesTest, FaceListPopupAddsAndRemovesTheSelectedFace)
{
    start(kBunrui, kKao);
    selectNyaa();
    const Entry nyaa = entry("ﾆｬｰ", "ねこ");
    for (const auto& [name, open] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"Shift+F10", [] { shiftF10(MainForm->KaoLB); }},
             {"Menu key",
              [] {
                  contextMenu(
                      MainForm->KaoLB, QContextMenuEvent::Keyboard, MainForm->KaoLB->itemRect(1).center());
              }},
             {"right button", [] {
                  const QPoint at = MainForm->KaoLB->itemRect(1).center();
                  QTest::mousePress(MainForm->KaoLB->viewport(), Qt::RightButton, Qt::NoModifier, at);
                  contextMenu(MainForm->KaoLB, QContextMenuEvent::Mouse, at);
              }}}) {
        EXPECT_EQ(popupItem(MainForm->favorites().KaoPopup, open, true), QString::fromStdString(kAdd))
            << name;
        EXPECT_EQ(favorites(), Entries{nyaa}) << name;
        EXPECT_EQ(popupItem(MainForm->favorites().KaoPopup, open, true), QString::fromStdString(kRemove))
            << name;
        EXPECT_EQ(favorites(), Entries{}) << name;
    }
    // Closed without a choice, it changes nothing.
    const std::string before = readBytes(FavoriteFaces::DefaultPath());
    EXPECT_EQ(popupItem(
                  MainForm->favorites().KaoPopup, [] { shiftF10(MainForm->KaoLB); }, false),
              QString::fromStdString(kAdd));
    EXPECT_EQ(readBytes(FavoriteFaces::DefaultPath()), before);
    EXPECT_TRUE(messages.empty());
}

// The right button on a face not selected picks that face for the popup.
TEST_F(FavoritesTest, TheRightButtonPicksTheFaceUnderIt)
{
    start(kBunrui, kKao);
    selectNyaa();
    const QPoint first = MainForm->KaoLB->itemRect(0).center();
    EXPECT_EQ(popupItem(
                  MainForm->favorites().KaoPopup,
                  [&] {
                      QTest::mousePress(MainForm->KaoLB->viewport(), Qt::RightButton, Qt::NoModifier, first);
                      contextMenu(MainForm->KaoLB, QContextMenuEvent::Mouse, first);
                  },
                  true),
              QString::fromStdString(kAdd));
    EXPECT_EQ(favorites(), Entries{entry("(=^・^=)", "ねこ")});
    EXPECT_EQ(MainForm->KaoLB->itemIndex(), 0);
}

// Under another reading the same face is another favourite.
TEST_F(FavoritesTest, AFaceIsAFavouriteUnderItsReading)
{
    start(kBunrui, kKao);
    FavoriteFaces(FavoriteFaces::DefaultPath()).Add(entry("(=^・^=)", "こねこ"));
    click(MainForm->BunruiLB, 0);
    click(MainForm->YomiLB, 1);
    click(MainForm->KaoLB, 0);
    EXPECT_EQ(popupItem(
                  MainForm->favorites().KaoPopup, [] { shiftF10(MainForm->KaoLB); }, true),
              QString::fromStdString(kAdd));
    EXPECT_EQ(favorites(), (Entries{entry("(=^・^=)", "こねこ"), entry("(=^・^=)", "ねこ")}));
}

TEST_F(FavoritesTest, NoPopupWithoutAFace)
{
    start("[Sections]\r\nS=\r\n", "");
    EXPECT_EQ(popupItem(
                  MainForm->favorites().KaoPopup, [] { shiftF10(MainForm->KaoLB); }, false),
              std::nullopt);
}

// With an empty query the favourites come first, marked, in the order they
// were added; then the recent faces that are not among them. The rows still
// hold the faces alone: a copy or a click works as on any other row.
TEST_F(FavoritesTest, AnEmptyQueryListsTheFavouritesFirstThenTheOtherRecentFaces)
{
    start(kBunrui, kKao);
    FavoriteFaces favorite(FavoriteFaces::DefaultPath());
    favorite.Add(entry("ﾆｬｰ", "ねこ"));
    favorite.Add(entry("(=^・^=)", "ねこ"));
    RecentFaces recent(RecentFaces::DefaultPath());
    recent.Add(entry("ﾆｬｰ", "こねこ")); // another reading: not the favourite
    recent.Add(entry("(・ω・)", "かお"));
    recent.Add(entry("(=^・^=)", "ねこ"));
    openBar();
    EXPECT_EQ(
        results(),
        (Strings{"★ ﾆｬｰ|ねこ|ねこ科", "★ (=^・^=)|ねこ|ねこ科", "(・ω・)|かお|その他", "ﾆｬｰ|こねこ|ねこ科"}));
    const FindResultModel::Row* first = MainForm->FindBar->result(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->face.kao, "ﾆｬｰ");
    EXPECT_TRUE(first->favorite);
    EXPECT_FALSE(MainForm->FindBar->result(2)->favorite);

    QTest::keyClick(MainForm->FindBar->FindEdt, Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ﾆｬｰ");

    // The copy put the favourite first among the recent faces, in place of
    // ﾆｬｰ under こねこ; it shows once, as the favourite it is.
    MainForm->findBar().queryChanged(QString());
    EXPECT_EQ(results(), (Strings{"★ ﾆｬｰ|ねこ|ねこ科", "★ (=^・^=)|ねこ|ねこ科", "(・ω・)|かお|その他"}));

    QTreeView* list = MainForm->FindBar->ResultLV;
    QTest::mouseClick(list->viewport(),
                      Qt::LeftButton,
                      Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(entries(MainForm->YomiLB), (Strings{"こねこ", "ねこ"}));
    EXPECT_EQ(selectedRows(MainForm->YomiLB), (std::vector<int>{1}));
    EXPECT_EQ(MainForm->KaoLB->itemIndex(), 1);

    // A query lists what it finds, unmarked.
    MainForm->FindBar->FindEdt->setText(QStringLiteral("こねこ"));
    EXPECT_EQ(results().front(), "(=ﾟωﾟ=)|こねこ|ねこ科");
}

// The results' popup works on the current row; a change shows at once in
// the rows of an empty query.
TEST_F(FavoritesTest, ResultPopupAddsAndRemovesAndTheRowsFollow)
{
    start(kBunrui, kKao);
    RecentFaces(RecentFaces::DefaultPath()).Add(entry("(・ω・)", "かお"));
    openBar();
    QTreeView* list = MainForm->FindBar->ResultLV;
    ASSERT_EQ(results(), (Strings{"(・ω・)|かお|その他"}));
    list->setFocus();
    EXPECT_EQ(popupItem(
                  MainForm->favorites().ResultPopup, [list] { shiftF10(list); }, true),
              QString::fromStdString(kAdd));
    EXPECT_EQ(favorites(), Entries{entry("(・ω・)", "かお")});
    EXPECT_EQ(results(), (Strings{"★ (・ω・)|かお|その他"}));

    const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
    EXPECT_EQ(popupItem(
                  MainForm->favorites().ResultPopup,
                  [list, row] { contextMenu(list, QContextMenuEvent::Mouse, row); },
                  true),
              QString::fromStdString(kRemove));
    EXPECT_EQ(favorites(), Entries{});
    EXPECT_EQ(results(), (Strings{"(・ω・)|かお|その他"}));

    // A found face, Shift_JIS in the face file, is kept as text.
    MainForm->FindBar->FindEdt->setText(QStringLiteral("こねこ"));
    ASSERT_EQ(results().front(), "(=ﾟωﾟ=)|こねこ|ねこ科");
    EXPECT_EQ(popupItem(
                  MainForm->favorites().ResultPopup, [list] { shiftF10(list); }, true),
              QString::fromStdString(kAdd));
    EXPECT_EQ(favorites(), Entries{entry("(=ﾟωﾟ=)", "こねこ")});
    EXPECT_EQ(results().front(), "(=ﾟωﾟ=)|こねこ|ねこ科") << "a query's rows were replaced";
    MainForm->FindBar->FindEdt->clear();
    EXPECT_EQ(results(), (Strings{"★ (=ﾟωﾟ=)|こねこ|ねこ科", "(・ω・)|かお|その他"}));
}

// Shift+F10 and the Menu key in the find field open the popup of the
// current result, without a Tab into the results first.
TEST_F(FavoritesTest, TheFindFieldOpensThePopupOfTheCurrentResult)
{
    start(kBunrui, kKao);
    openBar();
    QLineEdit* field = MainForm->FindBar->FindEdt;
    field->setText(QStringLiteral("ねこ"));
    ASSERT_EQ(results(), (Strings{"(=^・^=)|ねこ|ねこ科", "ﾆｬｰ|ねこ|ねこ科", "(=ﾟωﾟ=)|こねこ|ねこ科"}));
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_TRUE(field->hasFocus());
    for (const auto& [name, open] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"Shift+F10", [field] { shiftF10(field); }},
             {"Menu key", [field] {
                  const QPoint at = field->rect().center();
                  QContextMenuEvent event(QContextMenuEvent::Keyboard, at, field->mapToGlobal(at));
                  QCoreApplication::sendEvent(field, &event);
              }}}) {
        EXPECT_EQ(popupItem(MainForm->favorites().ResultPopup, open, true), QString::fromStdString(kAdd))
            << name;
        EXPECT_EQ(favorites(), Entries{entry("ﾆｬｰ", "ねこ")}) << name;
        EXPECT_EQ(popupItem(MainForm->favorites().ResultPopup, open, true), QString::fromStdString(kRemove))
            << name;
        EXPECT_EQ(favorites(), Entries{}) << name;
    }
    // Nothing found: no popup.
    field->setText(QStringLiteral("いぬ"));
    ASSERT_TRUE(results().empty());
    EXPECT_EQ(popupItem(
                  MainForm->favorites().ResultPopup, [field] { shiftF10(field); }, false),
              std::nullopt);
}

// A favourite is a user's explicit choice: a failed write says so and
// changes nothing.
TEST_F(FavoritesTest, AFailedWriteIsShown)
{
    start(kBunrui, kKao);
    selectNyaa();
    const std::string path = FavoriteFaces::DefaultPath();
    std::filesystem::create_directories(path); // a folder in the file's place
    EXPECT_EQ(popupItem(
                  MainForm->favorites().KaoPopup, [] { shiftF10(MainForm->KaoLB); }, true),
              QString::fromStdString(kAdd));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Error);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("ﾌｧｲﾙへのｱｸｾｽが拒否されました")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// The QuickPhrase file from the menu puts the favourites first within their
// reading.
TEST_F(FavoritesTest, TheExportPutsTheFavouritesFirst)
{
    ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    start(kBunrui, kKao);
    selectNyaa();
    popupItem(
        MainForm->favorites().KaoPopup, [] { shiftF10(MainForm->KaoLB); }, true);
    MainForm->QuickPhraseExportBtn->trigger();
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(readBytes(dir.file("data/fcitx5/data/quickphrase.d/nikoriba.mb")),
              QuickPhraseHeader(bunruiPath) + "\nneko ﾆｬｰ\nneko (=^・^=)\nkoneko (=ﾟωﾟ=)\nkao (・ω・)\n");
}

} // namespace
