#include "core/state/PortalToken.h"
#include "tests/support/OwnHome.h"
#include "tests/support/TempDir.h"
#include "ui/platform/PortalPasteSender.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

// gtest's output names the calls.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The sender's conversation with a stand-in portal (fake_portal) on the
// private session bus dbus-run-session gives each run of these tests.

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

// The stand-in portal, running until the end of the scope.
class FakePortal
{
public:
    FakePortal(uint version, uint startResponse, const QString& token, const QString& log, int failKeysym = 0)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(FAKE_PORTAL),
                        {QStringLiteral("--portal-version"),
                         QString::number(version),
                         QStringLiteral("--start-response"),
                         QString::number(startResponse),
                         QStringLiteral("--token"),
                         token,
                         QStringLiteral("--fail-keysym"),
                         QString::number(failKeysym),
                         QStringLiteral("--log"),
                         log});
        m_ready = m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "ready";
    }
    ~FakePortal()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
        // The next case's portal takes the name only once it is free.
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (!QTest::qWaitFor([bus] { return !bus->isServiceRegistered(kPortal).value(); }, 5000))
            ADD_FAILURE() << "the portal's name is still taken";
    }
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

// A connection of its own for each sender, as each run of the program has:
// its own unique name, so its own request paths.
class Connection
{
public:
    Connection()
        : m_name(QStringLiteral("sender%1").arg(++s_count))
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

// What done gave, or nothing when it was not called within 10 s.
std::optional<QString> pasteAndWait(PortalPasteSender& sender, PasteKey key)
{
    auto result = std::make_shared<std::optional<QString>>();
    sender.paste(key, [result](const QString& failure) { *result = failure; });
    if (!QTest::qWaitFor([result] { return result->has_value(); }, 10000))
        return std::nullopt;
    return *result;
}

QStringList callsIn(const std::string& log)
{
    QFile file(QString::fromStdString(log));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QStringList kCtrlV{
    "NotifyKeyboardKeysym 0xffe3 1",
    "NotifyKeyboardKeysym 0x76 1",
    "NotifyKeyboardKeysym 0x76 0",
    "NotifyKeyboardKeysym 0xffe3 0",
};
const QStringList kCtrlShiftV{
    "NotifyKeyboardKeysym 0xffe3 1",
    "NotifyKeyboardKeysym 0xffe1 1",
    "NotifyKeyboardKeysym 0x76 1",
    "NotifyKeyboardKeysym 0x76 0",
    "NotifyKeyboardKeysym 0xffe1 0",
    "NotifyKeyboardKeysym 0xffe3 0",
};
const QStringList kShiftInsert{
    "NotifyKeyboardKeysym 0xffe1 1",
    "NotifyKeyboardKeysym 0xff63 1",
    "NotifyKeyboardKeysym 0xff63 0",
    "NotifyKeyboardKeysym 0xffe1 0",
};

struct PortalCase {
    const char* name;
    friend void PrintTo(const PortalCase& c, std::ostream* os) { *os << c.name; }
    uint version;
    uint startResponse; // 0 accepts, 1 cancels, 2 refuses
    int failKeysym;     // a key whose press the portal fails
    PasteKey key;
    QStringList asking; // the calls that start the session
    QStringList first;  // the calls of the first paste
    QStringList later;  // and of the second
    bool pasted;
    const char* keptToken;
};

class PortalPasteTest : public testing::TestWithParam<PortalCase>
{};

// Two pastes with one sender: the session is asked for once, and a refusal
// is not asked again.
TEST_P(PortalPasteTest, AsksOnceThenSendsTheKeysOfEachPaste)
{
    const PortalCase& c = GetParam();
    TempDir dir;
    const std::string log = dir.file("calls");
    const std::string tokenPath = dir.file("state/nikoriba/portal-token");
    FakePortal portal(
        c.version, c.startResponse, QStringLiteral("granted-1"), QString::fromStdString(log), c.failKeysym);
    ASSERT_TRUE(portal.ready());
    Connection connection;
    {
        PortalPasteSender sender(connection.bus(), tokenPath);
        QStringList expected = c.asking + c.first;
        for (int paste = 1; paste <= 2; ++paste) {
            const std::optional<QString> failure = pasteAndWait(sender, c.key);
            ASSERT_TRUE(failure.has_value()) << "paste " << paste << " never ended";
            EXPECT_EQ(failure->isEmpty(), c.pasted) << "paste " << paste << ": " << failure->toStdString();
            EXPECT_EQ(callsIn(log), expected) << "after paste " << paste;
            expected += c.later;
        }
    }
    EXPECT_EQ(PortalToken(tokenPath).Load(), c.keptToken);
}

const QStringList kAskV1{"CreateSession", "SelectDevices types=1:u", "Start parent_window="};
const QStringList kAskV2{"CreateSession", "SelectDevices persist_mode=2:u types=1:u", "Start parent_window="};

// A failed press stops the presses: no lone "v", and what is down comes up.
const QStringList kControlFailed{"NotifyKeyboardKeysym 0xffe3 1 failed"};
const QStringList kVFailed{
    "NotifyKeyboardKeysym 0xffe3 1", "NotifyKeyboardKeysym 0x76 1 failed", "NotifyKeyboardKeysym 0xffe3 0"};

INSTANTIATE_TEST_SUITE_P(
    Portals, PortalPasteTest,
    testing::Values(
        PortalCase{"Version1Accepts", 1, 0, 0, PasteKey::CtrlV, kAskV1, kCtrlV, kCtrlV, true, ""},
        PortalCase{
            "Version1Terminal", 1, 0, 0, PasteKey::CtrlShiftV, kAskV1, kCtrlShiftV, kCtrlShiftV, true, ""},
        PortalCase{
            "Version1Xterm", 1, 0, 0, PasteKey::ShiftInsert, kAskV1, kShiftInsert, kShiftInsert, true, ""},
        PortalCase{"Version2Accepts", 2, 0, 0, PasteKey::CtrlV, kAskV2, kCtrlV, kCtrlV, true, "granted-1"},
        PortalCase{"Version1Refuses", 1, 2, 0, PasteKey::CtrlV, kAskV1, {}, {}, false, ""},
        PortalCase{"Version1Cancelled", 1, 1, 0, PasteKey::CtrlV, kAskV1, {}, {}, false, ""},
        PortalCase{"Version2Refuses", 2, 2, 0, PasteKey::CtrlV, kAskV2, {}, {}, false, ""},
        PortalCase{"Version2Cancelled", 2, 1, 0, PasteKey::CtrlV, kAskV2, {}, {}, false, ""},
        PortalCase{"ModifierFails", 1, 0, 0xffe3, PasteKey::CtrlV, kAskV1, kControlFailed, {}, false, ""},
        PortalCase{"KeyFails", 1, 0, 0x76, PasteKey::CtrlV, kAskV1, kVFailed, {}, false, ""}),
    [](const testing::TestParamInfo<PortalCase>& test) { return std::string(test.param.name); });

// The next run hands the kept token back, and keeps the one the portal
// gives then.
TEST(PortalPasteTokenTest, NextRunRestoresWithTheKeptToken)
{
    TempDir dir;
    const std::string tokenPath = dir.file("state/nikoriba/portal-token");
    const char* tokens[] = {"granted-1", "granted-2"};
    for (int run = 0; run < 2; ++run) {
        const std::string log = dir.file("calls" + std::to_string(run));
        FakePortal portal(2, 0, QString::fromLatin1(tokens[run]), QString::fromStdString(log));
        ASSERT_TRUE(portal.ready());
        Connection connection;
        PortalPasteSender sender(connection.bus(), tokenPath);
        EXPECT_EQ(pasteAndWait(sender, PasteKey::CtrlV), QString());
        const QStringList calls = callsIn(log);
        ASSERT_GE(calls.size(), 2);
        EXPECT_EQ(calls[1],
                  run == 0
                      ? QStringLiteral("SelectDevices persist_mode=2:u types=1:u")
                      : QStringLiteral("SelectDevices persist_mode=2:u restore_token=granted-1:s types=1:u"));
        EXPECT_EQ(PortalToken(tokenPath).Load(), tokens[run]);
    }
}

TEST(PortalPasteFailureTest, WithoutAPortalNothingIsSent)
{
    TempDir dir;
    Connection connection;
    PortalPasteSender sender(connection.bus(), dir.file("portal-token"));
    const std::optional<QString> failure = pasteAndWait(sender, PasteKey::CtrlV);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
}

// The keys would go to our own window: nothing is asked or sent. Run in a
// process of its own: the offscreen platform leaves the application active
// once a window was.
TEST(PortalPasteFocusTest, WhileOurWindowHasTheFocusNothingIsSent)
{
    TempDir dir;
    const std::string log = dir.file("calls");
    FakePortal portal(1, 0, QStringLiteral("t"), QString::fromStdString(log));
    ASSERT_TRUE(portal.ready());
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Connection connection;
    PortalPasteSender sender(connection.bus(), dir.file("portal-token"));
    const std::optional<QString> failure = pasteAndWait(sender, PasteKey::CtrlV);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(callsIn(log), QStringList());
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
