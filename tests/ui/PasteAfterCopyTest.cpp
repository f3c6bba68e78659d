// "コピー後に貼り付け": the setting, the choice of a way to paste, and a copy
// where no way can be used.
#include "ui/platform/PasteAfterCopy.h"

#include "core/settings/Settings.h"
#include "tests/ui/FormsFixture.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/ListBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <filesystem>

namespace {

using Way = PasteAfterCopy::Way;

// Runs choose() on made-up sessions, so no compositor or portal is needed. With xcb the other
// inputs change nothing. With wayland a Sway socket gives Sway only when wtype is there too, and
// without a socket the desktop's name decides: "sway" as a name alone gives None, even with wtype.
TEST(PasteAfterCopyChoice, WayForEachSession)
{
    // A session is written as platform, SWAYSOCK and XDG_CURRENT_DESKTOP, in that order.
    const struct {
        DesktopSession session;
        bool wtypeOnPath;
        Way way;
    } cases[] = {
        {{"xcb", "", ""}, false, Way::X11},
        // XWayland: Qt on xcb, whatever the compositor.
        {{"xcb", "/run/user/1000/sway-ipc.sock", "sway"}, true, Way::X11},
        {{"xcb", "", "GNOME"}, false, Way::X11},
        {{"wayland", "/run/user/1000/sway-ipc.sock", "sway"}, true, Way::Sway},
        {{"wayland", "/run/user/1000/sway-ipc.sock", "sway"}, false, Way::None},
        {{"wayland", "", "sway"}, true, Way::None},
        {{"wayland", "", "GNOME"}, false, Way::Portal},
        {{"wayland", "", "ubuntu:GNOME"}, false, Way::Portal},
        {{"wayland", "", "KDE"}, true, Way::Portal},
        {{"wayland", "", "kde"}, false, Way::Portal},
        {{"wayland", "", "GNOME-Flashback:Unity"}, false, Way::None},
        {{"wayland", "", "XFCE"}, false, Way::None},
        {{"wayland", "", ""}, true, Way::None},
        {{"offscreen", "", "GNOME"}, true, Way::None},
        {{"minimal", "/run/user/1000/sway-ipc.sock", "sway"}, true, Way::None},
    };
    // EXPECT lets the remaining rows run after a wrong one. The rows have no names, so the output
    // gives all the inputs instead.
    for (const auto& c : cases)
        EXPECT_EQ(PasteAfterCopy::choose(c.session, c.wtypeOnPath), c.way)
            << c.session.platform.toStdString() << " SWAYSOCK=" << c.session.swaySocket.toStdString()
            << " XDG_CURRENT_DESKTOP=" << c.session.currentDesktop.toStdString()
            << " wtype=" << c.wtypeOnPath;
}

// Uses the overload without a way, where the target's names alone settle the key.
TEST(PasteAfterCopyChoice, KeyFollowsTheTargetsClass)
{
    EXPECT_EQ(PasteAfterCopy::keyFor(QStringLiteral("Gedit"), ""), PasteKey::CtrlV);
    // The second name does not make a target a terminal here: with the first one empty, "foot"
    // still gives Ctrl+V. As the first name it gives Ctrl+Shift+V, as the Sway check in the next
    // test shows.
    EXPECT_EQ(PasteAfterCopy::keyFor(QString(), "foot"), PasteKey::CtrlV);
    EXPECT_EQ(PasteAfterCopy::keyFor(QStringLiteral("Lxterminal"), ""), PasteKey::CtrlShiftV);
    EXPECT_EQ(PasteAfterCopy::keyFor(QStringLiteral("URxvt"), "urxvt"), PasteKey::CtrlShiftV);
    // XTerm does not bind Ctrl+Shift+V by default, so it must not fall in with the other
    // terminals.
    EXPECT_EQ(PasteAfterCopy::keyFor(QStringLiteral("XTerm"), ""), PasteKey::ShiftInsert);
}

// The portal overrides the class: Gedit gets Shift+Insert through it but Ctrl+V through X11. For
// X11 and Sway the choice by class still holds.
TEST(PasteAfterCopyChoice, ThroughThePortalShiftInsertWhateverTheTarget)
{
    EXPECT_EQ(PasteAfterCopy::keyFor(Way::Portal, QString(), ""), PasteKey::ShiftInsert);
    EXPECT_EQ(PasteAfterCopy::keyFor(Way::Portal, QStringLiteral("Gedit"), ""), PasteKey::ShiftInsert);
    EXPECT_EQ(PasteAfterCopy::keyFor(Way::X11, QStringLiteral("Gedit"), ""), PasteKey::CtrlV);
    EXPECT_EQ(PasteAfterCopy::keyFor(Way::X11, QStringLiteral("Lxterminal"), ""), PasteKey::CtrlShiftV);
    EXPECT_EQ(PasteAfterCopy::keyFor(Way::Sway, QStringLiteral("foot"), ""), PasteKey::CtrlShiftV);
}

// One category with one reading, so row 0 in both lists leads to the two entries of kKao.
const std::string kBunrui = "[Sections]\r\nどうぶつ=\r\n\r\n[どうぶつ]\r\nネコ=\r\n";
// The order matters: the tests take row 0 to be the first entry and row 1 the second.
const std::string kKao = "ネコ\t(=^・^=)\tn\r\nネコ\tﾆｬｰ\tn\r\n";
// Compared in full, so a new wording in the program has to be made here too.
const QString kCopyOnly = QStringLiteral("この環境では貼り付けできないため、コピーのみ行いました。");

// Starts each test with the setting off; a derived fixture changes that through storedOn().
class PasteAfterCopyTest : public FormsFixture
{
protected:
    void SetUp() override
    {
        // Comes before the base set-up, so that whatever reads the setting from there on finds it.
        // SetUp() runs on the finished object, so a derived storedOn() is reached, which a call
        // from the constructor would miss.
        settings.pasteAfterCopy = storedOn();
        FormsFixture::SetUp();
    }
    void TearDown() override { FormsFixture::TearDown(); }
    virtual bool storedOn() const { return false; }
    std::string settingsFile() const { return dir.file("config") + "/Kirinoha.conf"; }
    // Goes from category to reading to entry, since each choice settles what the next list holds.
    // The double-click is what copies.
    void copyRow(int row)
    {
        click(MainForm->BunruiLB, 0);
        click(MainForm->YomiLB, 0);
        doubleClick(MainForm->KaoLB, row);
    }
};

// A suite of its own, because googletest wants one fixture class for all tests of a suite.
class PasteAfterCopyOnTest : public PasteAfterCopyTest
{
protected:
    bool storedOn() const override { return true; }
};

TEST_F(PasteAfterCopyTest, TheItemComesAfterASeparatorAndIsOff)
{
    start(kBunrui, kKao);
    // The input methods' item comes after it, past a separator.
    const QList<QAction*> items = MainForm->ConfigMenu->actions();
    const qsizetype feed = items.indexOf(MainForm->FeedBtn);
    // Keeps feed - 3 in range, and also stops the test when FeedBtn is not in the menu, where
    // indexOf() gives -1.
    ASSERT_GE(feed, 3);
    EXPECT_TRUE(items[feed - 3]->isSeparator());
    EXPECT_EQ(items[feed - 2], MainForm->PasteAfterCopyBtn);
    EXPECT_TRUE(items[feed - 1]->isSeparator());
    EXPECT_EQ(MainForm->PasteAfterCopyBtn->text(), QStringLiteral("コピー後に貼り付け(&P)"));
    EXPECT_TRUE(MainForm->PasteAfterCopyBtn->isCheckable());
    EXPECT_FALSE(MainForm->PasteAfterCopyBtn->isChecked());
}

TEST_F(PasteAfterCopyTest, TogglingStoresTheSetting)
{
    start(kBunrui, kKao);
    // trigger() acts as a click does: it flips the check mark and then runs the handler.
    MainForm->PasteAfterCopyBtn->trigger();
    EXPECT_TRUE(MainForm->PasteAfterCopyBtn->isChecked());
    EXPECT_TRUE(settings.pasteAfterCopy);
    // The whole file is compared, so the toggle may write this one key and nothing else, with CRLF
    // line ends.
    EXPECT_EQ(readBytes(settingsFile()), "[Nikoriba]\r\nPasteAfterCopy=1\r\n");
    MainForm->PasteAfterCopyBtn->trigger();
    EXPECT_FALSE(MainForm->PasteAfterCopyBtn->isChecked());
    EXPECT_FALSE(settings.pasteAfterCopy);
    // Off is written as 0; the key is not dropped.
    EXPECT_EQ(readBytes(settingsFile()), "[Nikoriba]\r\nPasteAfterCopy=0\r\n");
}

TEST_F(PasteAfterCopyTest, AStoreThatCannotBeWrittenLeavesTheItemAsItWas)
{
    start(kBunrui, kKao);
    // Opening a folder for writing fails even for root, whom file permissions would not stop.
    std::filesystem::create_directories(settingsFile()); // a folder where the file goes
    MainForm->PasteAfterCopyBtn->trigger();
    // The item is already checked when its handler runs, so a failed store has to undo the check
    // mark as well as keep the setting.
    EXPECT_FALSE(MainForm->PasteAfterCopyBtn->isChecked());
    EXPECT_FALSE(settings.pasteAfterCopy);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Error);
}

TEST_F(PasteAfterCopyTest, OffACopyIsAllThatHappens)
{
    start(kBunrui, kKao);
    copyRow(1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ﾆｬｰ"));
    // The same copy with the setting on brings a message, so its absence here comes from the
    // setting.
    EXPECT_TRUE(messages.empty());
}

TEST_F(PasteAfterCopyOnTest, WithNoWayToPasteTheCopyStaysAloneAndIsToldOnce)
{
    start(kBunrui, kKao);
    EXPECT_TRUE(MainForm->PasteAfterCopyBtn->isChecked());
    copyRow(1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ﾆｬｰ"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Information);
    EXPECT_EQ(messages[0].text, kCopyOnly);
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_FALSE(MainForm->isMinimized());
    // Another entry this time: the clipboard must follow it, while the count of messages stays at
    // 1.
    copyRow(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("(=^・^=)"));
    EXPECT_EQ(messages.size(), 1u) << "told again";
}

TEST_F(PasteAfterCopyOnTest, TheCopyOnlyMessageIsAnInformationCaptionedAsSuch)
{
    start(kBunrui, kKao);
    copyRow(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Information);
    EXPECT_EQ(messages[0].caption, QStringLiteral("情報"));
}

// The paster tells its caller what to say, and shows nothing itself.
TEST_F(PasteAfterCopyTest, WithNoWayToPasteTheCallerIsToldOnceAndNoBoxIsShown)
{
    QWidget window;
    window.show();
    // A paster without the main form, so what it hands to its caller can be seen apart from what
    // the form makes of it.
    PasteAfterCopy paster(&window, {});
    std::vector<QString> told;
    const auto tell = [&told](const QString& message) { told.push_back(message); };
    paster.paste(QStringLiteral("ﾆｬｰ"), tell);
    EXPECT_EQ(told, std::vector<QString>{kCopyOnly});
    EXPECT_FALSE(window.isMinimized());
    // No third argument is given, so a repeated reason must also pass quietly when the caller has
    // no callback for it.
    paster.paste(QStringLiteral("(=^・^=)"), tell);
    EXPECT_EQ(told.size(), 1u) << "told again";
    EXPECT_TRUE(messages.empty());
}

// The copy tip's text; empty while no tip is shown.
QString shownTipText()
{
    // Qt shows a tip as a top-level QLabel of window type ToolTip. Visibility is checked too, so a
    // label that exists but is hidden does not count.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* label = qobject_cast<QLabel*>(widget);
            label && widget->windowType() == Qt::ToolTip && widget->isVisible())
            return label->text();
    return {};
}

// Told once in a box, a copy not pasted afterwards still says so.
TEST_F(PasteAfterCopyOnTest, ALaterCopyNotPastedSaysSoInTheTip)
{
    start(kBunrui, kKao);
    copyRow(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(shownTipText(), QString()) << "a tip beside the box";
    copyRow(0);
    EXPECT_EQ(messages.size(), 1u) << "the same reason in a box again";
    EXPECT_EQ(shownTipText(), QStringLiteral("コピーしました（貼り付けできませんでした）"));
}

// The same reason is told once, until the setting is turned on again; the
// copies in between are not pasted, and say so.
TEST_F(PasteAfterCopyTest, TheSameReasonIsToldOnceUntilTheSettingIsTurnedOnAgain)
{
    QWidget window;
    window.show();
    PasteAfterCopy paster(&window, {});
    std::vector<QString> told;
    int notPasted = 0;
    const auto tell = [&told](const QString& message) { told.push_back(message); };
    const auto untold = [&notPasted] { ++notPasted; };
    paster.paste(QStringLiteral("ﾆｬｰ"), tell, untold);
    paster.paste(QStringLiteral("ﾆｬｰ"), tell, untold);
    paster.paste(QStringLiteral("ﾆｬｰ"), tell, untold);
    // Each copy reaches one callback: of three calls the first goes to tell and the other two to
    // untold.
    EXPECT_EQ(told, std::vector<QString>{kCopyOnly});
    EXPECT_EQ(notPasted, 2);
    // Stands for turning the setting on again. The fourth call then goes to tell, so told grows to
    // 2 and notPasted stays at 2.
    paster.reset();
    paster.paste(QStringLiteral("ﾆｬｰ"), tell, untold);
    EXPECT_EQ(told, (std::vector<QString>{kCopyOnly, kCopyOnly}));
    EXPECT_EQ(notPasted, 2);
}

} // namespace
