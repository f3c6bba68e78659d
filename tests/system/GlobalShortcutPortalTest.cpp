/*
 * Runs the global shortcut code against a fake portal started as a child process, and compares
 * both what the code reports and which calls the fake wrote to its log. The first tests drive
 * GlobalShortcutPortal directly, through openAndWait; the ShortcutSetup tests go through the
 * dialog, the message box and the record file, with handlers answering for the user. A Connection
 * stands for one run of the program, so two in a row play a restart while the fake keeps what it
 * bound. Main refuses to run unless the environment says that the bus is private.
 */
#include "ui/platform/GlobalShortcutPortal.h"

#include "core/state/ShortcutRecord.h"
#include "tests/support/OwnHome.h"
#include "tests/support/TempDir.h"
#include "ui/base/MessageBox.h"
#include "ui/forms/ShortcutDialogUnit.h"
#include "ui/forms/main/ShortcutSetup.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QKeySequenceEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The shortcut's conversation with a stand-in GlobalShortcuts portal
// (fake_shortcut_portal) on the private session bus dbus-run-session gives
// each run of these tests.

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
// As the log shows the call; %1 takes the trigger, so LOGO+semicolon gives
// summon[ニコリバを呼び出す|LOGO+semicolon].
const QString kCreate
    = QStringLiteral("CreateSession token=nikoriba_shortcuts summon[ニコリバを呼び出す|%1]");

class FakePortal
{
public:
    FakePortal(const QString& backend, const QString& log, const QString& taken = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(FAKE_SHORTCUT_PORTAL),
                        {QStringLiteral("--backend"),
                         backend,
                         QStringLiteral("--taken"),
                         taken,
                         QStringLiteral("--log"),
                         log});
        // The line comes after both names are registered, so once ready() is true calls can be
        // made at once. Tests assert it, as a constructor cannot end them.
        m_ready = m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "ready";
    }
    ~FakePortal()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
        // The process ending and the bus dropping its name are two events. Without the wait the
        // next test's fake could fail to register the name, or a test without a fake could still
        // find one.
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (!QTest::qWaitFor([bus] { return !bus->isServiceRegistered(kPortal).value(); }, 5000))
            ADD_FAILURE() << "the portal's name is still taken";
    }
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool ready() const { return m_ready; }

    // The user presses the desktop's key.
    static void press(const QString& id)
    {
        // TestPress is the fake's own addition, with no counterpart in the real portal. The answer
        // to the press comes apart from this call, as a signal, so callers wait for it after.
        QDBusMessage call
            = QDBusMessage::createMethodCall(kPortal,
                                             QStringLiteral("/org/freedesktop/portal/desktop"),
                                             QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                             QStringLiteral("TestPress"));
        call << id;
        QDBusConnection::sessionBus().call(call);
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

// A connection of its own for each run of the program.
class Connection
{
public:
    // A new name each time, run1, run2 and so on: connectToBus with a name in use gives back the
    // existing connection, and a second run would then not be a new client on the bus.
    Connection()
        : m_name(QStringLiteral("run%1").arg(++s_count))
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name))
    {
    }
    ~Connection() { QDBusConnection::disconnectFromBus(m_name); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QDBusConnection& bus() const { return m_bus; }

private:
    static inline int s_count = 0;
    QString m_name;
    QDBusConnection m_bus;
};

QStringList callsIn(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What bound gave, or nothing when neither it nor failed came within 10 s
// (a failure fails the test).
std::optional<QString> openAndWait(GlobalShortcutPortal& portal, const QString& trigger, bool bind)
{
    // Spies first: open may already emit, and a signal before the spy is lost.
    QSignalSpy bound(&portal, &GlobalShortcutPortal::bound);
    QSignalSpy failed(&portal, &GlobalShortcutPortal::failed);
    portal.open(trigger, bind);
    if (!QTest::qWaitFor([&] { return !bound.isEmpty() || !failed.isEmpty(); }, 10000))
        return std::nullopt;
    // Checked first, so a failure is reported even if bound came too. An empty string returned
    // below means an answer without a key, unlike nullopt, which means no usable answer.
    if (!failed.isEmpty()) {
        ADD_FAILURE() << failed.front().front().toString().toStdString();
        return std::nullopt;
    }
    return bound.front().front().toString();
}

class GlobalShortcutPortalTest : public testing::Test
{
protected:
    TempDir dir;
    QString log = QString::fromStdString(dir.file("calls"));
};

TEST_F(GlobalShortcutPortalTest, Plasma527TakesTheShortcutFromTheSessionAndIsNeverAskedToBind)
{
    FakePortal portal(QStringLiteral("kde527"), log);
    ASSERT_TRUE(portal.ready());
    Connection connection;
    GlobalShortcutPortal shortcuts(connection.bus());
    // Bind is asked for, yet the log ends with ListShortcuts: on this backend the session's
    // creation already gave the key, and BindShortcuts must not appear.
    EXPECT_EQ(openAndWait(shortcuts, QStringLiteral("LOGO+semicolon"), true), QStringLiteral("Meta+;"));
    EXPECT_EQ(callsIn(log),
              (QStringList{kCreate.arg(QStringLiteral("LOGO+semicolon")), QStringLiteral("ListShortcuts")}));

    QSignalSpy activated(&shortcuts, &GlobalShortcutPortal::activated);
    // The press of a foreign id must be ignored. The 100 ms after the wait give a wrong second
    // activation time to arrive before the count.
    FakePortal::press(QStringLiteral("another"));
    FakePortal::press(QStringLiteral("summon"));
    ASSERT_TRUE(activated.wait(5000));
    QTest::qWait(100);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.front().front().toByteArray(), QByteArray("token-of-the-press"));
}

TEST_F(GlobalShortcutPortalTest, ANewerPortalIsAskedToBindOnceAndTheNextRunFindsItByTheToken)
{
    FakePortal portal(QStringLiteral("bind"), log);
    ASSERT_TRUE(portal.ready());
    {
        // The first run's objects end with this block, so the second open comes from a new client.
        Connection connection;
        GlobalShortcutPortal shortcuts(connection.bus());
        EXPECT_EQ(openAndWait(shortcuts, QStringLiteral("CTRL+ALT+j"), true), QStringLiteral("Ctrl+Alt+J"));
    }
    const QStringList firstRun{kCreate.arg(QStringLiteral("CTRL+ALT+j")),
                               QStringLiteral("ListShortcuts"),
                               QStringLiteral("BindShortcuts summon[ニコリバを呼び出す|CTRL+ALT+j]")};
    // Just the first three, as the end of the run may log more. What follows them must hold no
    // BindShortcuts.
    EXPECT_EQ(callsIn(log).mid(0, 3), firstRun);

    Connection connection;
    GlobalShortcutPortal shortcuts(connection.bus());
    EXPECT_EQ(openAndWait(shortcuts, QStringLiteral("CTRL+ALT+j"), false), QStringLiteral("Ctrl+Alt+J"));
    EXPECT_FALSE(callsIn(log).mid(3).join(QLatin1Char('\n')).contains(QStringLiteral("BindShortcuts")));
}

TEST_F(GlobalShortcutPortalTest, OnPlasma527AKeyRefusedIsNone)
{
    FakePortal portal(QStringLiteral("kde527"), log, QStringLiteral("LOGO+semicolon"));
    ASSERT_TRUE(portal.ready());
    Connection connection;
    GlobalShortcutPortal shortcuts(connection.bus());
    // The fake gives no key for the taken trigger, and the result is an empty string, not nullopt:
    // the portal answered.
    EXPECT_EQ(openAndWait(shortcuts, QStringLiteral("LOGO+semicolon"), true), QString());
}

TEST_F(GlobalShortcutPortalTest, AStartWithNothingBoundAsksNothing)
{
    FakePortal portal(QStringLiteral("bind"), log);
    ASSERT_TRUE(portal.ready());
    Connection connection;
    GlobalShortcutPortal shortcuts(connection.bus());
    // bind is false, as at a program start: with no key found the user must not be asked, so the
    // two calls are the whole log.
    EXPECT_EQ(openAndWait(shortcuts, QStringLiteral("LOGO+semicolon"), false), QString());
    EXPECT_EQ(callsIn(log),
              (QStringList{kCreate.arg(QStringLiteral("LOGO+semicolon")), QStringLiteral("ListShortcuts")}));
}

TEST_F(GlobalShortcutPortalTest, ANewKeyClosesTheSessionBeforeTheNextUnderTheSameToken)
{
    FakePortal portal(QStringLiteral("kde527"), log);
    ASSERT_TRUE(portal.ready());
    Connection connection;
    GlobalShortcutPortal shortcuts(connection.bus());
    ASSERT_TRUE(openAndWait(shortcuts, QStringLiteral("LOGO+semicolon"), true));
    // The desktop keeps the key the shortcut has.
    EXPECT_EQ(openAndWait(shortcuts, QStringLiteral("CTRL+ALT+j"), true), QStringLiteral("Meta+;"));
    // Close must stand between the two CreateSession lines: both use one session token, and the
    // new session may be created only after the old has ended.
    EXPECT_EQ(callsIn(log),
              (QStringList{kCreate.arg(QStringLiteral("LOGO+semicolon")),
                           QStringLiteral("ListShortcuts"),
                           QStringLiteral("Close"),
                           kCreate.arg(QStringLiteral("CTRL+ALT+j")),
                           QStringLiteral("ListShortcuts")}));
}

// The menu item's way through, as a person answers the dialog, and the
// next start's.
class ShortcutSetupPortalTest : public GlobalShortcutPortalTest
{
protected:
    void SetUp() override
    {
        // OK with nothing changed, so the dialog's preset key is taken, Ctrl+Alt+K as the tests
        // below expect. Another kind of dialog would make the cast throw.
        TModalDialog::setTestHandler([](TModalDialog& dialog) {
            dynamic_cast<TShortcutDlg&>(dialog).OKBtn->click();
            return 0;
        });
        MessageBox::setTestHandler([this](const MessageBox::Request& request) {
            messages.push_back(request.text);
            return MessageBox::mrOk;
        });
    }
    void TearDown() override
    {
        // The handlers are static and the second one holds this, so they must not outlive the
        // fixture.
        TModalDialog::setTestHandler({});
        MessageBox::setTestHandler({});
    }
    ShortcutSetup::Desktop desktop(const Connection& connection) const
    {
        ShortcutSetup::Desktop desktop;
        desktop.way = ShortcutWay::Portal;
        desktop.bus = connection.bus();
        desktop.recordPath = record;
        return desktop;
    }

    std::string record = dir.file("state/nikoriba/global-shortcut");
    std::vector<QString> messages;
};

TEST_F(ShortcutSetupPortalTest, BoundOnDebian12ItComesBackAtTheNextStartAndSummons)
{
    FakePortal portal(QStringLiteral("kde527"), log);
    ASSERT_TRUE(portal.ready());
    {
        Connection connection;
        ShortcutSetup setup(nullptr, desktop(connection));
        setup.open();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.empty(); }, 10000));
        EXPECT_TRUE(messages[0].contains(QStringLiteral("Ctrl+Alt+K"))) << messages[0].toStdString();
        // The record keeps the portal's spelling, CTRL+ALT+k, where the message shows Ctrl+Alt+K.
        EXPECT_EQ(ShortcutRecord(record).Load(), "CTRL+ALT+k");
    }

    Connection connection;
    ShortcutSetup setup(nullptr, desktop(connection));
    QSignalSpy summoned(&setup, &ShortcutSetup::summoned);
    // Counts the first run's calls, so mid(before) below leaves just the ones started() makes.
    const qsizetype before = callsIn(log).size();
    setup.started();
    ASSERT_TRUE(QTest::qWaitFor([&] { return callsIn(log).size() >= before + 2; }, 10000));
    EXPECT_EQ(callsIn(log).mid(before),
              (QStringList{kCreate.arg(QStringLiteral("CTRL+ALT+k")), QStringLiteral("ListShortcuts")}));
    // The log shows the call, not that its answer has come back; the pause gives setup time to
    // take it in before the press.
    QTest::qWait(100);
    FakePortal::press(QStringLiteral("summon"));
    ASSERT_TRUE(summoned.wait(5000));
    EXPECT_EQ(summoned.front().front().toByteArray(), QByteArray("token-of-the-press"));
    EXPECT_EQ(messages.size(), 1u);
}

// Plasma 5.27 describes the key asked for; kglobalaccel tells it gave none.
TEST_F(ShortcutSetupPortalTest, AKeyTheDesktopRefusedIsReportedAndTheShortcutStaysForItsSettings)
{
    FakePortal portal(QStringLiteral("kde527"), log, QStringLiteral("CTRL+ALT+k"));
    ASSERT_TRUE(portal.ready());
    Connection connection;
    ShortcutSetup setup(nullptr, desktop(connection));
    setup.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.empty(); }, 10000));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("割り当てませんでした"))) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QStringLiteral("呼び出せるようになりました")));
    // The record is written even though the desktop gave no key.
    EXPECT_EQ(ShortcutRecord(record).Load(), "CTRL+ALT+k");
}

TEST_F(ShortcutSetupPortalTest, TheKeyTheDesktopKeptIsReported)
{
    FakePortal portal(QStringLiteral("kde527"), log);
    ASSERT_TRUE(portal.ready());
    {
        Connection connection;
        ShortcutSetup setup(nullptr, desktop(connection));
        setup.open();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.empty(); }, 10000));
    }
    TModalDialog::setTestHandler([](TModalDialog& dialog) {
        auto& shortcut = dynamic_cast<TShortcutDlg&>(dialog);
        shortcut.KeyEdit->setKeySequence(QKeySequence(Qt::META | Qt::Key_J));
        shortcut.OKBtn->click();
        return 0;
    });
    Connection connection;
    ShortcutSetup setup(nullptr, desktop(connection));
    setup.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return messages.size() == 2; }, 10000));
    EXPECT_TRUE(messages[1].contains(QStringLiteral("Ctrl+Alt+K を割り当てています")))
        << messages[1].toStdString();
    // The record holds the key asked for, Meta+J as LOGO+j, though the desktop still uses
    // Ctrl+Alt+K.
    EXPECT_EQ(ShortcutRecord(record).Load(), "LOGO+j");
}

TEST_F(ShortcutSetupPortalTest, WithoutAPortalTheErrorIsShown)
{
    // No fake is started here, and the first call, CreateSession, is the one named in the error.
    Connection connection;
    ShortcutSetup setup(nullptr, desktop(connection));
    setup.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.empty(); }, 10000));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("CreateSession"))) << messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(record)));
}

} // namespace

int main(int argc, char** argv)
{
    // Never against the desktop's real portal: only on the private bus the
    // test's command line starts.
    if (qEnvironmentVariable("NIKORIBA_PRIVATE_BUS") != QLatin1String("1")) {
        std::fprintf(stderr, "run under dbus-run-session, as ctest does\n");
        return 1;
    }
    const OwnHome home;
    // Qt picks the platform when the application object is made, so this has to come before it. A
    // value already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
