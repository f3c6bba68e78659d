/*
 * Starts a private dbus-daemon and a real fcitx5 on it, files phrases through QuickPhraseFeed and
 * checks what fcitx5 commits when the reading is typed. The fixture makes the folders, the bus and
 * the connection; a test starts fcitx5 itself if it needs one. Feed and fcitx5 meet in one data
 * folder, given to both as XDG_DATA_HOME, and the feed's callback has fcitx5 reload the file.
 * InputContext then sends the keys as D-Bus calls and collects the CommitString signals, so the
 * event loop has to run before they show.
 */
#include "core/export/QuickPhraseExport.h"
#include "core/feed/quickphrase/QuickPhraseFeed.h"
#include "core/io/NikoribaError.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnHome.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "ui/platform/Fcitx5Controller.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>

// The real fcitx5 on a session bus of the test's own, with a home and XDG
// folders of its own: our phrase file sent, fcitx5 told to reload it through
// its controller, and the faces typed through its D-Bus input method
// frontend as an application types them.

struct ContextArgument {
    QString name;
    QString value;
};
// Lets QVariant hold the type. Marshalling also needs the two operators below and the registration
// in main.
Q_DECLARE_METATYPE(ContextArgument)

QDBusArgument& operator<<(QDBusArgument& argument, const ContextArgument& pair)
{
    argument.beginStructure();
    argument << pair.name << pair.value;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ContextArgument& pair)
{
    argument.beginStructure();
    argument >> pair.name >> pair.value;
    argument.endStructure();
    return argument;
}

// gtest's output shows the faces.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kFcitx = QStringLiteral("org.fcitx.Fcitx5");

// fcitx's key symbols and states (X11's).
constexpr uint kGrave = 0x60;
constexpr uint kEscape = 0xff1b;
constexpr uint kSuper = 1u << 6;

// One input context of fcitx5's D-Bus frontend, focused, and what it
// commits.
class InputContext : public QObject
{
    Q_OBJECT

public:
    explicit InputContext(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
        QDBusMessage create
            = QDBusMessage::createMethodCall(kFcitx,
                                             QStringLiteral("/org/freedesktop/portal/inputmethod"),
                                             QStringLiteral("org.fcitx.Fcitx.InputMethod1"),
                                             QStringLiteral("CreateInputContext"));
        // One pair, program = nikoriba-test, travels as a(ss). The list type must be registered by
        // then, or QtDBus cannot send it.
        create << QVariant::fromValue(
            QList<ContextArgument>{{QStringLiteral("program"), QStringLiteral("nikoriba-test")}});
        const QDBusMessage reply = m_bus.call(create);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            m_error = reply.errorMessage();
            return;
        }
        m_path = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
        // Connected before the focus and the first key, so that no commit can come before the slot
        // listens. The string-based SLOT is why the class has Q_OBJECT and the file includes its
        // moc output.
        m_bus.connect(
            kFcitx, m_path, kInterface, QStringLiteral("CommitString"), this, SLOT(committed(QString)));
        call(QStringLiteral("FocusIn"), {});
    }

    bool created() const { return !m_path.isEmpty(); }
    const QString& error() const { return m_error; }

    // What QuickPhrase commits for its key, the typed key and the digit that
    // picks the candidate; none when nothing is committed.
    std::optional<QString> quickPhrase(const QString& typed, int candidate)
    {
        m_commits.clear();
        // Super with the grave key opens QuickPhrase. For "neko" and 1 the keys after it are n, e,
        // k, o and 1; for ASCII the key symbol equals the character code, so unicode() serves as
        // it is.
        key(kGrave, kSuper);
        for (const QChar c : typed + QString::number(candidate))
            key(c.unicode(), 0);
        // The commit is a signal, seen as events are processed. A phrase that gives nothing costs
        // the whole 1.5 s, since silence is the sole sign of it.
        const QDeadlineTimer deadline(1500);
        while (m_commits.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (m_commits.isEmpty())
            key(kEscape, 0); // leaves QuickPhrase
        // Two commits for one choice give none as well, so a doubled face cannot pass as a right
        // one.
        if (m_commits.size() != 1)
            return std::nullopt;
        return m_commits.constFirst();
    }

private slots:
    void committed(const QString& text) { m_commits.append(text); }

private:
    static inline const QString kInterface = QStringLiteral("org.fcitx.Fcitx.InputContext1");

    void key(uint symbol, uint state)
    {
        for (const bool release : {false, true})
            call(QStringLiteral("ProcessKeyEvent"), {symbol, 0u, state, release, 0u});
    }

    void call(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kFcitx, m_path, kInterface, method);
        message.setArguments(arguments);
        // The call blocks until fcitx5 has answered, which keeps the keys in order. An error reply
        // fails the test but does not end it, so later keys are still sent.
        const QDBusMessage reply = m_bus.call(message);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
    }

    QDBusConnection m_bus;
    QString m_path;
    QString m_error;
    QStringList m_commits;
};

// Order matters at both ends: folders, bus, connection, then fcitx5 on demand; in TearDown fcitx5
// goes first, while the bus can still carry its Exit, and the daemon last.
class Fcitx5QuickPhrase : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skips come before anything is started. TearDown runs after a skip too, so it looks at
        // each process's state first.
        for (const char* program : {"fcitx5", "dbus-daemon"}) {
            if (findInPath(program).empty())
                GTEST_SKIP() << "no " << program;
        }
        if (!QuickPhraseFeed(nullptr, {}).Found())
            GTEST_SKIP() << "no QuickPhrase addon (package fcitx5-modules)";
        for (const char* folder : {"home", "data", "config", "cache", "state", "run", "services"})
            std::filesystem::create_directories(m_dir.file(folder));
        ::chmod(m_dir.file("run").c_str(), 0700);
        // Were the bus to start a service for fcitx5's name, this one tells.
        writeBytes(m_dir.file("services/org.fcitx.Fcitx5.service"),
                   "[D-BUS Service]\nName=org.fcitx.Fcitx5\nExec=" + m_dir.file("started.sh") + "\n");
        // Leaves an empty file named started behind if the bus ever runs it; two tests check that
        // the file is missing.
        writeBytes(m_dir.file("started.sh"), "#!/bin/sh\ntouch '" + m_dir.file("started") + "'\n");
        ::chmod(m_dir.file("started.sh").c_str(), 0755);
        // The one servicedir is the test's own, so no service installed on the machine can be
        // activated. The policy lets any name be owned and any message be sent, as fcitx5 and the
        // test need.
        writeBytes(
            m_dir.file("bus.conf"),
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n  <type>session</type>\n  <listen>unix:tmpdir=/tmp</listen>\n"
            "  <auth>EXTERNAL</auth>\n  <servicedir>"
                + m_dir.file("services")
                + "</servicedir>\n"
                  "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
        // With --nofork the daemon stays this QProcess's child and can be ended through it. File
        // descriptor 1 is its stdout, where the address comes as one line.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1"),
                        QStringLiteral("--config-file=") + QString::fromStdString(m_dir.file("bus.conf"))});
        ASSERT_TRUE(m_daemon.waitForStarted());
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000)) << m_daemon.readAllStandardError().toStdString();
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        // A named connection to this address, apart from QDBusConnection::sessionBus(), which
        // would lead to the desktop's own bus. TearDown disconnects it by the same name.
        m_bus.emplace(QDBusConnection::connectToBus(m_address, QStringLiteral("fcitx5-test")));
        ASSERT_TRUE(m_bus->isConnected()) << m_address.toStdString();
        // Our file where fcitx5 looks: the same data folder.
        ScopedEnvironment::set("XDG_DATA_HOME", m_dir.file("data"));
    }

    void TearDown() override
    {
        if (m_fcitx.state() != QProcess::NotRunning) {
            // Asked to end, it prints no crash report as for a signal.
            m_bus->call(QDBusMessage::createMethodCall(kFcitx,
                                                       QStringLiteral("/controller"),
                                                       QStringLiteral("org.fcitx.Fcitx.Controller1"),
                                                       QStringLiteral("Exit")));
            if (!m_fcitx.waitForFinished(5000)) {
                m_fcitx.kill();
                m_fcitx.waitForFinished();
            }
        }
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fcitx5-test"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }

    // fcitx5 with nothing but its D-Bus parts and QuickPhrase, no display;
    // true once its input method frontend answers.
    bool startFcitx5()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            environment.remove(QString::fromLatin1(name));
        // Each folder replaces the user's own, so no personal settings or phrases get in. The data
        // folder is the one SetUp gave this process, which is how fcitx5 finds the file the feed
        // writes.
        const std::pair<const char*, std::string> folders[] = {
            {"HOME", m_dir.file("home")},
            {"XDG_DATA_HOME", m_dir.file("data")},
            {"XDG_CONFIG_HOME", m_dir.file("config")},
            {"XDG_CACHE_HOME", m_dir.file("cache")},
            {"XDG_STATE_HOME", m_dir.file("state")},
            {"XDG_RUNTIME_DIR", m_dir.file("run")},
        };
        for (const auto& [name, folder] : folders)
            environment.insert(QString::fromLatin1(name), QString::fromStdString(folder));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_fcitx.setProcessEnvironment(environment);
        m_fcitx.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_fcitx.setStandardOutputFile(QProcess::nullDevice());
        m_fcitx.start(QStringLiteral("fcitx5"),
                      {QStringLiteral("--disable=all"),
                       QStringLiteral("--enable=keyboard,dbus,dbusfrontend,quickphrase")});
        if (!m_fcitx.waitForStarted())
            return false;
        // Ready means that fcitx5's name is owned on the bus. The loop also ends if the process
        // dies, so a crash at the start is told at once and not after 20 s.
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && m_fcitx.state() == QProcess::Running) {
            if (m_bus->interface()->isServiceRegistered(kFcitx))
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        }
        return false;
    }

    TempDir m_dir;
    ScopedEnvironment m_environment{{"XDG_DATA_HOME"}};
    QProcess m_daemon;
    QString m_address;
    std::optional<QDBusConnection> m_bus;
    QProcess m_fcitx;
};

// Each send is what fcitx5 offers for the key at once, as it was filed:
// the faces of one reading in their order, each exactly its own text.
TEST_F(Fcitx5QuickPhrase, TypesEachSendAtOnce)
{
    ASSERT_TRUE(startFcitx5());
    Fcitx5Controller controller(*m_bus);
    QuickPhraseFeed feed([&] { EXPECT_TRUE(controller.reloadAddon("quickphrase")); },
                         QuickPhraseDefaultPath());
    EXPECT_EQ(feed.Where(), m_dir.file("data/fcitx5/data/quickphrase.d/nikoriba.mb"));
    InputContext context(*m_bus);
    ASSERT_TRUE(context.created()) << context.error().toStdString();
    EXPECT_EQ(context.quickPhrase(QStringLiteral("neko"), 1), std::nullopt);

    // Four faces of one reading, with characters that a file format may treat apart: a backslash,
    // quotes and spaces at the ends, a line break. Index 1, typed as neko and 2, must give the
    // second face unchanged.
    const std::vector<FeedFace> faces{{"ねこ", "(=^・^=)", "動物"},
                                      {"ねこ", "\\(=^・^=)/", "動物"},
                                      {"ねこ", " \"=^.^=\" ", "動物"},
                                      {"ねこ", "(=^・^=)\n(=^・^=)", "動物"},
                                      {"わらい", "\\(^o^)/", ""}};
    EXPECT_EQ(feed.Send(faces).sent, faces.size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(context.quickPhrase(QStringLiteral("neko"), i + 1), QString::fromStdString(faces[i].face))
            << i;
    }
    EXPECT_EQ(context.quickPhrase(QStringLiteral("warai"), 1), QStringLiteral("\\(^o^)/"));

    // A send replaces the whole file: with one face filed, candidate 2 of neko and the earlier
    // warai are gone.
    feed.Send({{"ねこ", "(=^ω^=)", "動物"}});
    EXPECT_EQ(context.quickPhrase(QStringLiteral("neko"), 1), QStringLiteral("(=^ω^=)"));
    EXPECT_EQ(context.quickPhrase(QStringLiteral("neko"), 2), std::nullopt);
    EXPECT_EQ(context.quickPhrase(QStringLiteral("warai"), 1), std::nullopt);

    feed.Withdraw();
    EXPECT_EQ(context.quickPhrase(QStringLiteral("neko"), 1), std::nullopt);
    EXPECT_FALSE(exists(m_dir.file("started")));
}

// An fcitx5 that does not answer is told, once, after the write.
TEST_F(Fcitx5QuickPhrase, AnFcitx5ThatHangsIsTold)
{
    ASSERT_TRUE(startFcitx5());
    const Fcitx5Controller controller(*m_bus, std::chrono::milliseconds(1000));
    int reloads = 0;
    QuickPhraseFeed feed(
        [&] {
            ++reloads;
            controller.reloadAddon("quickphrase");
        },
        QuickPhraseDefaultPath());
    // A stopped process keeps its name on the bus but answers nothing, so the reload runs into the
    // 1000 ms given to the controller.
    ASSERT_EQ(::kill(static_cast<pid_t>(m_fcitx.processId()), SIGSTOP), 0);
    try {
        feed.Send({{"ねこ", "(=^・^=)", ""}});
        ADD_FAILURE() << "no error";
    } catch (const NikoribaError& error) {
        EXPECT_TRUE(
            std::string(error.what()).starts_with("fcitx5 が quickphrase を読み込み直せませんでした。\n"))
            << error.what();
    }
    ::kill(static_cast<pid_t>(m_fcitx.processId()), SIGCONT);
    // One try, no repeat. fcitx5 runs again by now, so TearDown can ask it to exit.
    EXPECT_EQ(reloads, 1);
    // The file was written before the reload failed: a marker line, then the reading in Latin
    // letters, ねこ as neko, and the face.
    EXPECT_EQ(readBytes(feed.Where()), "#nikoriba\nneko (=^・^=)\n");
}

// With no fcitx5 the reload is no failure, and the bus starts none for it,
// though it knows a service for fcitx5's name.
TEST_F(Fcitx5QuickPhrase, NoFcitx5RunningStartsNone)
{
    Fcitx5Controller controller(*m_bus);
    // startFcitx5 was not called, so the name has no owner; reloadAddon then returns false and
    // does not throw.
    EXPECT_FALSE(controller.reloadAddon("quickphrase"));
    QuickPhraseFeed feed([&] { controller.reloadAddon("quickphrase"); }, QuickPhraseDefaultPath());
    EXPECT_EQ(feed.Send({{"ねこ", "(=^・^=)", ""}}).sent, 1u);
    EXPECT_FALSE(waitFor(std::chrono::milliseconds(500), [&] { return exists(m_dir.file("started")); }));
    EXPECT_FALSE(m_bus->interface()->isServiceRegistered(kFcitx));
}

} // namespace

int main(int argc, char** argv)
{
    const OwnHome home;
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    // Before the first test, since InputContext sends the list in its constructor. Pair and list
    // are types of their own and each needs it.
    qDBusRegisterMetaType<ContextArgument>();
    qDBusRegisterMetaType<QList<ContextArgument>>();
    return RUN_ALL_TESTS();
}

#include "Fcitx5QuickPhraseTest.moc"
