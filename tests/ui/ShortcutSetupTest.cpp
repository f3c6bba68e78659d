/*
 * Follows a desktop shortcut from the key pressed in Qt, through the choice of a way for the
 * desktop, to the dialog and the entry stored for GNOME. Test handlers answer the dialogs and
 * message boxes, so modal calls return without a person and must have their handler set
 * beforehand. The GNOME tests run the real gsettings program on a keyfile in a temporary folder,
 * and are skipped where it or its schema is not installed.
 */
#include "ui/forms/main/ShortcutSetup.h"

#include "core/shortcut/GnomeKeybindingPlan.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FormsFixture.h"
#include "ui/base/MessageBox.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/forms/ShortcutDialogUnit.h"
#include "ui/platform/GnomeKeybinding.h"
#include "ui/platform/ShortcutKeyOf.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

struct KeyCase {
    QKeyCombination combination;
    // Empty where the combination cannot serve as a shortcut.
    std::optional<std::string> gnome;
    // googletest finds this by argument lookup and names the key in its output instead of dumping
    // the bytes.
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.gnome.value_or("none"); }
};

class ShortcutKeyOfTest : public testing::TestWithParam<KeyCase>
{};

TEST_P(ShortcutKeyOfTest, QtKeysGetTheirKeysymNames)
{
    const auto key = ShortcutKeyOf(GetParam().combination);
    // The accelerator is asked for only when there is a key, so an expected nullopt means that
    // ShortcutKeyOf() itself refused the combination.
    EXPECT_EQ(key ? std::optional<std::string>(key->GnomeAccelerator()) : std::nullopt, GetParam().gnome);
}

// Letters come out in lower case and signs by their keysym names, so Key_QuoteLeft gives "grave".
// A modifier alone and an unknown key give nothing.
INSTANTIATE_TEST_SUITE_P(Keys, ShortcutKeyOfTest,
                         testing::Values(KeyCase{Qt::META | Qt::Key_Semicolon, "<Super>semicolon"},
                                         KeyCase{Qt::CTRL | Qt::ALT | Qt::Key_K, "<Control><Alt>k"},
                                         KeyCase{Qt::SHIFT | Qt::META | Qt::Key_7, "<Shift><Super>7"},
                                         KeyCase{Qt::ALT | Qt::Key_F12, "<Alt>F12"},
                                         KeyCase{Qt::CTRL | Qt::Key_Period, "<Control>period"},
                                         KeyCase{Qt::CTRL | Qt::Key_QuoteLeft, "<Control>grave"},
                                         KeyCase{Qt::META | Qt::Key_Space, "<Super>space"},
                                         KeyCase{Qt::META | Qt::Key_Meta, std::nullopt},
                                         KeyCase{Qt::CTRL | Qt::Key_unknown, std::nullopt}));

struct WayCase {
    const char* name;
    QString swaySocket;
    QString currentDesktop;
    // 0 where the version is not known or the desktop is not GNOME.
    int gnomeMajor;
    ShortcutWay way;
    friend void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }
};

class ShortcutWayTest : public testing::TestWithParam<WayCase>
{};

TEST_P(ShortcutWayTest, EachDesktopItsOwnWay)
{
    DesktopSession session;
    session.swaySocket = GetParam().swaySocket;
    session.currentDesktop = GetParam().currentDesktop;
    EXPECT_EQ(ShortcutWayFor(session, GetParam().gnomeMajor), GetParam().way);
}

// GNOME must be a whole entry of the colon-separated list: "GNOME-Classic:GNOME" counts,
// "GNOMEish" does not. Versions up to 47 get the keybinding and 48 gets the portal; an unknown
// version, 0, is treated like an older one. Either the socket or the name is enough for Sway.
INSTANTIATE_TEST_SUITE_P(
    Desktops, ShortcutWayTest,
    testing::Values(WayCase{"KDE", {}, "KDE", 0, ShortcutWay::Portal},
                    WayCase{"Gnome43", {}, "GNOME", 43, ShortcutWay::GnomeKeybinding},
                    WayCase{"Ubuntu47", {}, "ubuntu:GNOME", 47, ShortcutWay::GnomeKeybinding},
                    WayCase{"Gnome48", {}, "GNOME", 48, ShortcutWay::Portal},
                    WayCase{"GnomeUnknown", {}, "GNOME", 0, ShortcutWay::GnomeKeybinding},
                    WayCase{"GnomeClassicName", {}, "GNOME-Classic:GNOME", 46, ShortcutWay::GnomeKeybinding},
                    WayCase{"NotGnome", {}, "GNOMEish", 43, ShortcutWay::Portal},
                    WayCase{"Sway", "/run/user/1/sway.sock", "", 0, ShortcutWay::Sway},
                    WayCase{"SwayByName", {}, "sway", 0, ShortcutWay::Sway}),
    [](const testing::TestParamInfo<WayCase>& test) { return std::string(test.param.name); });

// The dialog with a person's answer; the messages shown.
class ShortcutDialogFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The handler holds this fixture's address and is set for the whole program, so TearDown()
        // has to clear it before the fixture is gone.
        MessageBox::setTestHandler([this](const MessageBox::Request& request) {
            messages.push_back(request.text);
            return MessageBox::mrOk;
        });
    }
    void TearDown() override
    {
        TModalDialog::setTestHandler({});
        MessageBox::setTestHandler({});
    }
    // The dialog gets the key, then OK.
    static void answerWith(const QKeySequence& key)
    {
        // The key is captured by value, because the handler runs only after answerWith() has
        // returned.
        TModalDialog::setTestHandler([key](TModalDialog& dialog) {
            // A cast to a reference throws when some other dialog opens, so the wrong dialog
            // cannot pass unnoticed.
            auto& shortcut = dynamic_cast<TShortcutDlg&>(dialog);
            shortcut.KeyEdit->setKeySequence(key);
            shortcut.OKBtn->click();
            // 0 leaves the answer to the click: the refusal test below also returns 0, and
            // ShowModal() still gives mrOk.
            return 0;
        });
    }

    std::vector<QString> messages;
};

TEST_F(ShortcutDialogFixture, SwayGetsTheLineToAddAndItsCopy)
{
    TShortcutDlg dialog(ShortcutWay::Sway, QStringLiteral("nikoriba"));
    EXPECT_EQ(dialog.KeyEdit->keySequence(), TShortcutDlg::DefaultKey());
    // isHidden() is asked because the dialog is never shown here, and isVisible() would be false
    // for the line in either case.
    EXPECT_FALSE(dialog.SwayLine->isHidden());
    // Sway writes Alt as Mod1 and Super as Mod4.
    EXPECT_EQ(dialog.SwayLine->text(), QStringLiteral("bindsym Ctrl+Mod1+k exec nikoriba"));

    // A second key typed is dropped: a desktop shortcut is one key.
    dialog.KeyEdit->setKeySequence(
        QKeySequence(QKeyCombination(Qt::CTRL | Qt::ALT | Qt::Key_J), QKeyCombination(Qt::Key_X)));
    EXPECT_EQ(dialog.KeyEdit->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J));
    EXPECT_EQ(dialog.SwayLine->text(), QStringLiteral("bindsym Ctrl+Mod1+j exec nikoriba"));
    // The copy must hold the line for the key now set, not the one the dialog opened with.
    dialog.CopyBtn->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bindsym Ctrl+Mod1+j exec nikoriba"));

    EXPECT_TRUE(TShortcutDlg(ShortcutWay::Portal, QStringLiteral("nikoriba")).SwayLine->isHidden());
}

// Tries Shift+K and then Super+K within one showing. The first OK must bring a message and leave
// the dialog open; the second closes it.
TEST_F(ShortcutDialogFixture, AKeyWithoutControlAltOrSuperIsRefusedAndTheDialogStays)
{
    TShortcutDlg dialog(ShortcutWay::Sway, QStringLiteral("nikoriba"));
    int closings = 0;
    TModalDialog::setTestHandler([&closings](TModalDialog& shown) {
        auto& shortcut = dynamic_cast<TShortcutDlg&>(shown);
        shortcut.KeyEdit->setKeySequence(QKeySequence(Qt::SHIFT | Qt::Key_K));
        shortcut.OKBtn->click();
        // Read between the two clicks: the result is still 0 if the first OK was refused, and
        // would be mrOk had it closed the dialog.
        closings += shown.result() != 0 ? 1 : 0;
        shortcut.KeyEdit->setKeySequence(QKeySequence(Qt::META | Qt::Key_K));
        shortcut.OKBtn->click();
        return 0;
    });
    EXPECT_EQ(dialog.ShowModal(), TModalDialog::mrOk);
    EXPECT_EQ(closings, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Super")));
    // Checked first, since the next line dereferences the key.
    ASSERT_TRUE(dialog.key());
    EXPECT_EQ(dialog.key()->SwayKeys(), "Mod4+k");
}

// GNOME's settings in a keyfile of the test's own: gsettings as GNOME's
// Settings would see them, with nothing of the user's.
class GnomeKeybindingTest : public ShortcutDialogFixture
{
protected:
    void SetUp() override
    {
        ShortcutDialogFixture::SetUp();
        // execute() gives a negative value when the program cannot be started and its exit code
        // otherwise, so one test covers a missing gsettings and a missing schema.
        if (QProcess::execute(QStringLiteral("gsettings"),
                              {QStringLiteral("list-keys"), QString::fromLatin1(GnomeKeybinding::MediaKeys)})
            != 0)
            GTEST_SKIP() << "no gsettings or no media-keys schema (package gnome-settings-daemon-common)";
        // Set before any test writes a setting: the gsettings processes inherit both variables,
        // and the keyfile backend then stores below this folder instead of in the user's own
        // settings.
        ScopedEnvironment::set("XDG_CONFIG_HOME", dir.file("config"));
        ScopedEnvironment::set("GSETTINGS_BACKEND", "keyfile");
    }

    static QString gsettings(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("gsettings"), arguments);
        // The exit code and the output are complete only once the process has ended.
        process.waitForFinished();
        // ASSERT cannot be used in a function that returns a value, hence EXPECT.
        EXPECT_EQ(process.exitCode(), 0) << arguments.join(QLatin1Char(' ')).toStdString();
        // The output is GVariant text, so strings keep their quotes and the expected values in the
        // tests carry them too. Only the line end is trimmed.
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    // The schema has no fixed path, so gsettings needs it as schema:path to know which entry is
    // meant.
    static QString custom(const QString& n, const char* field)
    {
        return gsettings({QStringLiteral("get"),
                          QString::fromLatin1(GnomeKeybinding::CustomSchema) + QStringLiteral(":") + path(n),
                          QString::fromLatin1(field)});
    }
    static QString path(const QString& n)
    {
        // A settings path must end in a slash.
        return QString::fromLatin1(GnomeKeybindingPlan::CustomFolder) + n + QLatin1Char('/');
    }
    // Writes the entry's fields only. GNOME regards an entry once its path is in the
    // custom-keybindings list, so a test calls setList() as well.
    static void setCustom(const QString& n, const QString& name, const QString& command,
                          const QString& binding)
    {
        const QString schema
            = QString::fromLatin1(GnomeKeybinding::CustomSchema) + QStringLiteral(":") + path(n);
        gsettings({QStringLiteral("set"), schema, QStringLiteral("name"), name});
        gsettings({QStringLiteral("set"), schema, QStringLiteral("command"), command});
        gsettings({QStringLiteral("set"), schema, QStringLiteral("binding"), binding});
    }
    static QString list()
    {
        return gsettings({QStringLiteral("get"),
                          QString::fromLatin1(GnomeKeybinding::MediaKeys),
                          QStringLiteral("custom-keybindings")});
    }
    static void setList(const QString& value)
    {
        gsettings({QStringLiteral("set"),
                   QString::fromLatin1(GnomeKeybinding::MediaKeys),
                   QStringLiteral("custom-keybindings"),
                   value});
    }
    // The raw bytes, so that comparing them before and after shows a change to any setting.
    std::string keyfile() const { return readBytes(dir.file("config") + "/glib-2.0/settings/keyfile"); }

    void runSetup()
    {
        ShortcutSetup::Desktop desktop;
        desktop.way = ShortcutWay::GnomeKeybinding;
        desktop.recordPath = dir.file("state/global-shortcut");
        desktop.command = QStringLiteral("nikoriba");
        // A new object on each call: a second run can know the entry of the first only from what
        // was stored, in the settings or at recordPath.
        ShortcutSetup(nullptr, desktop).open();
    }

    ScopedEnvironment environment{{"XDG_CONFIG_HOME", "GSETTINGS_BACKEND"}};
    TempDir dir;
};

// The user's entry holds custom0, so ours must take custom1 and be listed after it. The second run
// must find that entry again and change its key, not add a custom2.
TEST_F(GnomeKeybindingTest, OursIsAddedBesideTheUsersOwnWhichIsKept)
{
    setCustom(QStringLiteral("custom0"),
              QStringLiteral("端末 'A'"),
              QStringLiteral("gnome-terminal --tab"),
              QStringLiteral("<Primary><Alt>t"));
    setList(QStringLiteral("['%1']").arg(path(QStringLiteral("custom0"))));

    answerWith(TShortcutDlg::DefaultKey());
    runSetup();
    EXPECT_EQ(
        list(),
        QStringLiteral("['%1', '%2']").arg(path(QStringLiteral("custom0")), path(QStringLiteral("custom1"))));
    EXPECT_EQ(custom(QStringLiteral("custom1"), "name"), QStringLiteral("'ニコリバ'"));
    EXPECT_EQ(custom(QStringLiteral("custom1"), "command"), QStringLiteral("'nikoriba'"));
    EXPECT_EQ(custom(QStringLiteral("custom1"), "binding"), QStringLiteral("'<Control><Alt>k'"));
    // GVariant prints a string that holds single quotes in double quotes, so this also shows that
    // the name's own quotes were kept.
    EXPECT_EQ(custom(QStringLiteral("custom0"), "name"), QStringLiteral("\"端末 'A'\""));
    EXPECT_EQ(custom(QStringLiteral("custom0"), "command"), QStringLiteral("'gnome-terminal --tab'"));
    EXPECT_EQ(custom(QStringLiteral("custom0"), "binding"), QStringLiteral("'<Primary><Alt>t'"));
    ASSERT_EQ(messages.size(), 1u);
    // The message tells adding from changing: this word for a new entry, another one for the
    // second run.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("追加"))) << messages[0].toStdString();

    // Set again: the same entry takes the new key; nothing else moves.
    answerWith(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J));
    runSetup();
    EXPECT_EQ(
        list(),
        QStringLiteral("['%1', '%2']").arg(path(QStringLiteral("custom0")), path(QStringLiteral("custom1"))));
    EXPECT_EQ(custom(QStringLiteral("custom1"), "binding"), QStringLiteral("'<Control><Alt>j'"));
    EXPECT_EQ(custom(QStringLiteral("custom0"), "binding"), QStringLiteral("'<Primary><Alt>t'"));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("変更"))) << messages[1].toStdString();
}

// Takes a key from a custom entry, from a window manager setting and from a schema default in
// turn. Each must be named in the message, and the settings must stay as they were.
TEST_F(GnomeKeybindingTest, AKeyTakenIsReportedAndNothingWritten)
{
    struct Taken {
        QKeySequence key;
        QString by;
    };
    // Spelled unlike the dialog's "<Control><Alt>k" on purpose: Primary is Control, Mod1 is Alt
    // and the letter's case does not count, so a plain comparison of strings would miss the clash.
    setCustom(QStringLiteral("custom3"),
              QStringLiteral("メモ"),
              QStringLiteral("gedit"),
              QStringLiteral("<Primary><Mod1>K"));
    setList(QStringLiteral("['%1']").arg(path(QStringLiteral("custom3"))));
    gsettings({QStringLiteral("set"),
               QStringLiteral("org.gnome.desktop.wm.keybindings"),
               QStringLiteral("close"),
               QStringLiteral("['<Alt>F4', '<Control><Alt>j']")});
    // Read after the test's own writes, so a difference later can come only from runSetup().
    const std::string before = keyfile();
    const std::vector<Taken> cases{
        {TShortcutDlg::DefaultKey(), QStringLiteral("「メモ」")},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J),
         QStringLiteral("org.gnome.desktop.wm.keybindings close")},
        // A default of the schema, not in the keyfile: the shell's.
        {QKeySequence(Qt::META | Qt::Key_A),
         QStringLiteral("org.gnome.shell.keybindings toggle-application-view")},
    };
    for (const Taken& taken : cases) {
        // Cleared for each case, so the count of 1 below is that case's own message.
        messages.clear();
        answerWith(taken.key);
        runSetup();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(taken.by)) << messages[0].toStdString();
        EXPECT_EQ(keyfile(), before);
    }
}

TEST_F(GnomeKeybindingTest, CancelWritesNothing)
{
    TModalDialog::setTestHandler([](TModalDialog&) { return TModalDialog::mrCancel; });
    runSetup();
    // This test stores nothing itself, so the keyfile must not even have been created.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("config") + "/glib-2.0/settings/keyfile")));
    EXPECT_TRUE(messages.empty());
}

class ShortcutMenuTest : public FormsFixture
{};

TEST_F(ShortcutMenuTest, TheItemEndsTheFileMenuAfterASeparator)
{
    const QList<QAction*> items = MainForm->ConfigMenu->actions();
    // Keeps the indexes counted back from the end within the list.
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items.back(), MainForm->ShortcutBtn);
    EXPECT_EQ(items.back()->text(), QStringLiteral("ショートカットを設定(&K)"));
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_EQ(items[items.size() - 3], MainForm->FeedBtn);

    // Set before the trigger, which opens the dialog and comes back only once it has been
    // answered. Cancelling keeps the test from setting up a shortcut on the machine.
    answerDialog([](TModalDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("ShortcutDlg"));
        return TModalDialog::mrCancel;
    });
    MainForm->ShortcutBtn->trigger();
    EXPECT_EQ(dialogsShown, 1);
}

} // namespace
