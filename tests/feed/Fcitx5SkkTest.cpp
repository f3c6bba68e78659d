// fcitx5-skk itself takes our dictionary from the user's list: a real fcitx5
// with the skk addon on a private session bus, in a home and XDG folders of
// the test's own, typed into through its D-Bus front end. The reload is the
// call the program makes, ReloadAddonConfig("skk").
#include "core/feed/skk/SkkFeed.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnHome.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kFcitx = QStringLiteral("org.fcitx.Fcitx5");
const QString kContext = QStringLiteral("org.fcitx.Fcitx.InputContext1");

struct StringPair {
    QString first;
    QString second;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StringPair& pair)
{
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StringPair& pair)
{
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(StringPair)

namespace {

// What the input context commits.
class Commits : public QObject
{
    Q_OBJECT
public:
    QStringList texts;

public slots:
    void commit(const QString& text) { texts << text; }
};

class Fcitx5SkkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("NIKORIBA_PRIVATE_BUS"))
            GTEST_SKIP() << "needs a session bus of its own (run-on-private-bus.sh)";
        const std::string fcitx5 = findInPath("fcitx5");
        if (fcitx5.empty() || !exists("/usr/share/fcitx5/addon/skk.conf")
            || !exists("/usr/share/fcitx5/skk/dictionary_list"))
            GTEST_SKIP() << "fcitx5 with fcitx5-skk is not installed";
        qDBusRegisterMetaType<StringPair>();
        qDBusRegisterMetaType<QList<StringPair>>();

        const std::string home = m_dir.file("home");
        std::filesystem::create_directories(home + "/.config/fcitx5");
        // skk the one input method: the context is switched to it.
        writeBytes(home + "/.config/fcitx5/profile",
                   "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=skk\n\n"
                   "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                   "[Groups/0/Items/1]\nName=skk\nLayout=\n\n"
                   "[GroupOrder]\n0=Default\n");
        m_fcitx5 = ::fork();
        if (m_fcitx5 == 0) {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execl(fcitx5.c_str(),
                    fcitx5.c_str(),
                    "--disable=all",
                    "--enable=keyboard,dbus,dbusfrontend,skk",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        ASSERT_TRUE(waitFor(std::chrono::seconds(20), [&] {
            return bus->isServiceRegistered(kFcitx).value();
        })) << "fcitx5 did not come up";
    }

    void TearDown() override
    {
        // The bus keeps what a connected signal needs until it is let go.
        if (!m_context.isEmpty())
            QDBusConnection::sessionBus().disconnect(kFcitx,
                                                     m_context,
                                                     QStringLiteral("org.fcitx.Fcitx.InputContext1"),
                                                     QStringLiteral("CommitString"),
                                                     &m_commits,
                                                     SLOT(commit(QString)));
        if (m_fcitx5 > 0) {
            ::kill(m_fcitx5, SIGTERM);
            if (!waitExit(m_fcitx5, std::chrono::seconds(5))) {
                ::kill(m_fcitx5, SIGKILL);
                ::waitpid(m_fcitx5, nullptr, 0);
            }
        }
    }

    SkkFeed feed() const
    {
        return SkkFeed({m_dir.file("home/.local/share"), {"/usr/share"}}, [] {
            call(QStringLiteral("/controller"),
                 QStringLiteral("org.fcitx.Fcitx.Controller1"),
                 QStringLiteral("ReloadAddonConfig"),
                 {QStringLiteral("skk")});
        });
    }

    // A focused input context in skk, its commits caught.
    QString openContext()
    {
        const QList<StringPair> properties = {{QStringLiteral("program"), QStringLiteral("nikoriba-test")}};
        const QDBusMessage reply = call(QStringLiteral("/org/freedesktop/portal/inputmethod"),
                                        QStringLiteral("org.fcitx.Fcitx.InputMethod1"),
                                        QStringLiteral("CreateInputContext"),
                                        {QVariant::fromValue(properties)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
        call(path, kContext, QStringLiteral("FocusIn"));
        call(QStringLiteral("/controller"),
             QStringLiteral("org.fcitx.Fcitx.Controller1"),
             QStringLiteral("SetCurrentIM"),
             {QStringLiteral("skk")});
        QDBusConnection::sessionBus().connect(kFcitx,
                                              path,
                                              QStringLiteral("org.fcitx.Fcitx.InputContext1"),
                                              QStringLiteral("CommitString"),
                                              &m_commits,
                                              SLOT(commit(QString)));
        m_context = path;
        return path;
    }

    // Plain messages: an interface would introspect fcitx5 and keep what it
    // learnt with the connection past the end.
    static QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kFcitx, path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message);
    }

    // Types the keys (key symbol, modifier state) and then C-j, and returns
    // what skk committed.
    QString type(const QString& path, const std::vector<std::pair<unsigned, unsigned>>& keys)
    {
        // What an earlier typing left (a word to register) goes.
        call(path, kContext, QStringLiteral("Reset"));
        QTest::qWait(100);
        m_commits.texts.clear();
        std::vector<std::pair<unsigned, unsigned>> all = keys;
        all.emplace_back('j', 4u); // C-j commits
        for (const auto& [symbol, state] : all) {
            for (const bool release : {false, true})
                call(path, kContext, QStringLiteral("ProcessKeyEvent"), {symbol, 0u, state, release, 0u});
        }
        // A commit comes as a signal, after the replies.
        for (int i = 0; i < 20 && m_commits.texts.isEmpty(); ++i)
            QTest::qWait(100);
        return m_commits.texts.join(QString());
    }

    static std::vector<std::pair<unsigned, unsigned>> nikoriba(int spaces)
    {
        std::vector<std::pair<unsigned, unsigned>> keys = {{'N', 1u}};
        for (const char c : std::string("ikoriba"))
            keys.emplace_back(static_cast<unsigned>(c), 0u);
        for (int i = 0; i < spaces; ++i)
            keys.emplace_back(' ', 0u);
        return keys;
    }

    TempDir m_dir;
    pid_t m_fcitx5 = -1;
    Commits m_commits;
    QString m_context;
};

TEST_F(Fcitx5SkkTest, OurDictionaryIsTakenAfterTheReloadAndGoneAfterWithdraw)
{
    // The user's own list, with no dictionary to learn in: what skk offers
    // after the withdrawal is what the list gives, not what it learnt.
    const std::string list = "type=file,file=/usr/share/skk/SKK-JISYO.L,mode=readonly\n";
    std::filesystem::create_directories(m_dir.file("home/.local/share/fcitx5/skk"));
    writeBytes(m_dir.file("home/.local/share/fcitx5/skk/dictionary_list"), list);
    const QString path = openContext();
    ASSERT_FALSE(path.isEmpty());
    // Not in SKK's own dictionary: skk asks to register it, and C-j leaves
    // nothing.
    EXPECT_EQ(type(path, nikoriba(1)).toStdString(), "");

    feed().Send({{"にこりば", "o/", ""}, {"ニコリバ", "a;b", ""}});
    EXPECT_EQ(type(path, nikoriba(1)).toStdString(), "o/");
    EXPECT_EQ(type(path, nikoriba(2)).toStdString(), "a;b");

    feed().Withdraw();
    EXPECT_EQ(readBytes(m_dir.file("home/.local/share/fcitx5/skk/dictionary_list")), list);
    EXPECT_EQ(type(path, nikoriba(1)).toStdString(), "");
}

} // namespace

int main(int argc, char** argv)
{
    const OwnHome home;
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

#include "Fcitx5SkkTest.moc"
