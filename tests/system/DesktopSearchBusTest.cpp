// The real program as the desktop's search finds it: started by a session
// bus of the test's own on a virtual X display, asked as GNOME Shell and
// KRunner ask, its answers held against the find bar's own search.
#include "core/collection/LiveCollection.h"
#include "core/search/FaceSearch.h"
#include "core/text/Cp932.h"
#include "tests/support/CollectionFiles.h"
#include "tests/system/XvfbProgramTest.h"
#include "ui/platform/DesktopSearchService.h"
#include "ui/platform/KRunnerTypes.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The interfaces through which the two desktops call a search provider; each helper below speaks
// one of them.
const QString kGnome = QStringLiteral("org.gnome.Shell.SearchProvider2");
const QString kKRunner = QStringLiteral("org.kde.krunner1");
// Handed to the program through its environment, so every wait here is reckoned from it: half of
// it keeps the program running, and 5 s more than it is the limit for the program to end.
constexpr int kIdleMs = 2000;

// (・ソ・) with its backslash byte, faces holding ω, readings the find bar
// folds alike.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"ねこ", "(=^・^=)"},
    {"ねこ", "(・ソ・)"},
    {"ネコ", "(^・ω・^)"},
    {"ﾈｺ", "(^._.^)ﾉ"},
    {"ねこぱんち", "(ΦωΦ)"},
    {"こねこ", "(=・ω・=)"},
    {"くま", "(´(ｪ)｀)"},
    {"いぬ", "U・ω・U"},
    {"ねこ", "=^..^="},
    {"ねこ", "(^・ェ・^)"},
    {"ねこ", "(=^ェ^=)"},
    {"ねこ", "(ФдФ)"},
    {"ねこ", "ﾆｬｰ(^・ω・^)"},
    {"ねこ", "(=ｘェｘ=)"},
    {"ねこ", "(=´∇｀=)"},
};

// A method call marshalled by hand, as a client that does not check its
// strings would send it: little-endian, its string arguments as given.
std::string rawCall(std::uint32_t serial, const std::string& destination, const std::string& path,
                    const std::string& interface, const std::string& member, const std::string& signature,
                    const std::vector<std::string>& strings, bool asArray)
{
    // D-Bus aligns values by their offset in the message, while this counts from the start of the
    // string it is given. The two agree because the fields begin at byte 16 and the body at a
    // multiple of 8.
    const auto pad = [](std::string& out, std::size_t to) {
        while (out.size() % to)
            out += '\0';
    };
    // Lowest byte first: 258 becomes 02 01 00 00.
    const auto u32 = [](std::string& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    // The length leaves out the closing NUL: "ab" becomes 02 00 00 00, a, b, 00. Those are 7
    // bytes, so a string after it first gets one byte of padding. The text is not checked, which
    // is the point of building the call by hand.
    const auto str = [&](std::string& out, const std::string& text) {
        pad(out, 4);
        u32(out, static_cast<std::uint32_t>(text.size()));
        out += text;
        out += '\0';
    };
    std::string body;
    // An array starts with its size in bytes, not its number of items: for {"ab", "c"} that is 7 +
    // 1 padding + 6 = 14. Padding worked out in items stays right in the body, because the size
    // before it takes exactly 4 bytes.
    if (asArray) {
        std::string items;
        for (const std::string& text : strings)
            str(items, text);
        u32(body, static_cast<std::uint32_t>(items.size()));
        body += items;
    } else {
        for (const std::string& text : strings)
            str(body, text);
    }
    std::string fields;
    // One header field: its code, then a variant, which is a one-letter signature (length 1, the
    // letter, NUL) followed by the value. Each field starts on a multiple of 8, and these first
    // four bytes leave a string's length aligned already.
    const auto field = [&](char code, char type, const std::string& value) {
        pad(fields, 8);
        fields += code;
        fields += '\1';
        fields += type;
        fields += '\0';
        // A signature is the exception among strings, with a length of one byte and no alignment.
        if (type == 'g') {
            fields += static_cast<char>(value.size());
            fields += value;
            fields += '\0';
        } else {
            str(fields, value);
        }
    };
    // The codes are those of the D-Bus header: 1 path, 2 interface, 3 member, 6 destination, 8
    // signature. A call without arguments, such as Hello, leaves the signature out.
    field(1, 'o', path);
    if (!interface.empty())
        field(2, 's', interface);
    field(3, 's', member);
    field(6, 's', destination);
    if (!signature.empty())
        field(8, 'g', signature);
    // The l declares little-endian order, which u32 has to match. The zero below means no flags,
    // and the 1 after it is the protocol version.
    std::string message = "l";
    message += '\1'; // a method call
    message += '\0';
    message += '\1';
    u32(message, static_cast<std::uint32_t>(body.size()));
    u32(message, serial);
    // Counts the fields without the padding that follows them. The body must start on a multiple
    // of 8 even when it is empty.
    u32(message, static_cast<std::uint32_t>(fields.size()));
    message += fields;
    pad(message, 8);
    return message + body;
}

// Connects to the bus at path, says hello and sends the message; true when
// the bus hung up on us afterwards.
bool sendRawAndHungUp(const std::string& path, const std::string& message)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::snprintf(where.sun_path, sizeof where.sun_path, "%s", path.c_str());
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)
        return false;
    std::string uid;
    // EXTERNAL wants the user id as the hex codes of its decimal digits: 1000 is sent as 31303030.
    for (const char c : std::to_string(::getuid())) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        uid += hex;
    }
    // The protocol opens with a single NUL byte. It is built as a string of length one because a
    // literal "\0" would convert to an empty string.
    const std::string auth = std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
    char reply[4096];
    bool ok = ::write(fd, auth.data(), auth.size()) == static_cast<ssize_t>(auth.size())
              && ::read(fd, reply, sizeof reply) > 2 && std::strncmp(reply, "OK", 2) == 0;
    // BEGIN gets no answer, so the binary messages can follow in the same write. The bus accepts
    // nothing before Hello, which takes serial 1; the caller's message needs another number.
    const std::string begin = "BEGIN\r\n"
                              + rawCall(1,
                                        "org.freedesktop.DBus",
                                        "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus",
                                        "Hello",
                                        "",
                                        {},
                                        false)
                              + message;
    ok = ok && ::write(fd, begin.data(), begin.size()) == static_cast<ssize_t>(begin.size());
    // Read until the bus closes the connection, or give up.
    bool hungUp = false;
    pollfd wait{fd, POLLIN, 0};
    // Well within the program's idle time: this test's calls keep it.
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    // Answers such as the one to Hello are read and thrown away; only a read of nothing or an
    // error counts as hanging up. When the deadline passes with the connection still open, the
    // result is false.
    while (ok && !hungUp && std::chrono::steady_clock::now() < deadline && ::poll(&wait, 1, 200) >= 0) {
        if (wait.revents & (POLLIN | POLLHUP))
            hungUp = ::read(fd, reply, sizeof reply) <= 0;
    }
    ::close(fd);
    return hungUp;
}

QCoreApplication& application()
{
    // Static because QCoreApplication keeps references to argc and argv for its whole life. There
    // can be one application per process, so all tests share the one made at the first call.
    static int argc = 1;
    static char name[] = "desktop_search_bus_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Gives each test a bus, data files and a service file of its own. The program is not started
// here: the first call to its bus name makes the bus do it. So a test can watch it start, stay and
// end.
class DesktopSearchBus : public XvfbProgramTest
{
protected:
    void SetUp() override
    {
        XvfbProgramTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be looked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (findInPath("dbus-daemon").empty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        application();
        RegisterKRunnerTypes();
        // Written before any call, so that the program finds the files when it starts.
        writeBytes(dir.file("k.txt"), imeText(kEntries));
        writeBytes(dir.file("k.bnr"), bunruiText({{"動物", {"ねこ", "いぬ"}}, {"熊", {"くま"}}}));
        // Set before the bus is started with env, because a program started by the bus inherits
        // the bus's environment.
        setVariable("NIKORIBA_IDLE_QUIT_MS", std::to_string(kIdleMs));
        setVariable("LANG", "C.UTF-8");
        setVariable("LC_ALL", "C.UTF-8");

        // The bus starts the program as an installed service file says.
        ::mkdir(dir.file("services").c_str(), 0700);
        // The name must be the one the tests call, since the bus looks up the service to start by
        // it.
        writeBytes(dir.file("services/jp.kirinoha.nikoriba.service"),
                   "[D-BUS Service]\nName=jp.kirinoha.nikoriba\nExec=" + kProgram + " --search-provider\n");
        writeBytes(dir.file("bus.conf"),
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><keep_umask/><listen>unix:path="
                       + dir.file("runtime/bus")
                       + "</listen>"
                         "<auth>EXTERNAL</auth>"
                         // A desktop's session bus lets a caller wait for this many answers.
                         "<limit name=\"max_replies_per_connection\">50000</limit><servicedir>"
                       + dir.file("services")
                       + "</servicedir><policy context=\"default\">"
                         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                         "<allow own=\"*\"/></policy></busconfig>\n");
        daemon = startChild(
            {"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + dir.file("bus.conf")}, env);
        ASSERT_GT(daemon.pid, 0);
        std::string line;
        pollfd wait{daemon.output, POLLIN, 0};
        char c = 0;
        // Reads one byte at a time so that it can stop at the line's end, for the pipe stays open
        // while the daemon runs. A daemon that exits ends the loop through the read, a silent one
        // after 5 s.
        while (line.find('\n') == std::string::npos && ::poll(&wait, 1, 5000) > 0
               && ::read(daemon.output, &c, 1) == 1)
            line += c;
        ASSERT_NE(line.find('\n'), std::string::npos) << "dbus-daemon gave no address";
        address = line.substr(0, line.find('\n'));
        // Serves the programs the test starts itself. The bus is already running without this
        // variable, so those it starts are told by the call further down.
        setVariable("DBUS_SESSION_BUS_ADDRESS", address);
        // A connection with a name of its own, so it cannot be mixed up with the session bus of
        // whoever runs the tests.
        bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("test")));
        ASSERT_TRUE(bus->isConnected());
        // What the program started by the bus is to find.
        QDBusMessage update = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                             QStringLiteral("/org/freedesktop/DBus"),
                                                             QStringLiteral("org.freedesktop.DBus"),
                                                             QStringLiteral("UpdateActivationEnvironment"));
        QMap<QString, QString> vars;
        vars.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(address));
        update << QVariant::fromValue(vars);
        // Must come before the call, which needs the registration to marshal the map as a
        // dictionary of strings.
        qDBusRegisterMetaType<QMap<QString, QString>>();
        ASSERT_EQ(bus->call(update).type(), QDBusMessage::ReplyMessage);
    }

    void TearDown() override
    {
        // connectToBus returns an existing connection of the same name, so without this the next
        // test would get the one to the old bus. The handle goes first, then the name.
        if (bus) {
            bus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("test"));
        }
        // TearDown runs after a skip or a failed SetUp too, when there may be no daemon to stop.
        if (daemon.pid > 0) {
            ::kill(daemon.pid, SIGTERM);
            waitExit(daemon.pid, 5s);
            ::close(daemon.output);
        }
        XvfbProgramTest::TearDown();
    }

    // Blocks until the answer or the timeout. When nobody owns the name the bus starts the program
    // first, so the time allowed includes its start.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QList<QVariant>& args, int timeoutMs = 10000)
    {
        QDBusMessage message
            = QDBusMessage::createMethodCall(DesktopSearchService::BusName, path, interface, method);
        message.setArguments(args);
        return bus->call(message, QDBus::Block, timeoutMs);
    }

    QStringList gnomeIds(const QStringList& terms)
    {
        const QDBusMessage reply = call(
            DesktopSearchService::ProviderPath, kGnome, QStringLiteral("GetInitialResultSet"), {terms});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // An error reply has already been recorded as a failure above; value(0) then makes this an
        // empty list when there is no argument to read.
        return reply.arguments().value(0).toStringList();
    }

    QList<QVariantMap> gnomeMetas(const QStringList& ids)
    {
        const QDBusMessage reply
            = call(DesktopSearchService::ProviderPath, kGnome, QStringLiteral("GetResultMetas"), {ids});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Qt hands over nested types such as a list of dictionaries unread, as a QDBusArgument,
        // and the cast unpacks them.
        return qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0).value<QDBusArgument>());
    }

    QList<KRunnerMatch> krunnerMatches(const QString& query)
    {
        const QDBusMessage reply
            = call(DesktopSearchService::RunnerPath, kKRunner, QStringLiteral("Match"), {query});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return qdbus_cast<QList<KRunnerMatch>>(reply.arguments().value(0).value<QDBusArgument>());
    }

    void activate(const QString& id)
    {
        // The terms are the same for every id. The last argument is a timestamp, wrapped as
        // unsigned because a plain 0 would be marshalled as a signed integer and not fit the
        // method.
        const QDBusMessage reply = call(DesktopSearchService::ProviderPath,
                                        kGnome,
                                        QStringLiteral("ActivateResult"),
                                        {id, QStringList{QStringLiteral("ねこ")}, QVariant::fromValue(0u)});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // The process that owns the name, or -1.
    pid_t servicePid()
    {
        // Asks the bus itself, not the program, so unlike call() it does not start anything. The
        // tests rely on this to see that the program is not running.
        const QDBusReply<uint> pid = bus->interface()->servicePid(DesktopSearchService::BusName);
        return pid.isValid() ? static_cast<pid_t>(pid.value()) : -1;
    }

    // Signal 0 sends nothing and only checks that the process exists. One that has ended still
    // counts until its parent has reaped it.
    static bool alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

    // The find bar's own search, over the same files.
    std::vector<FoundKao> findBar(const std::string& query, std::size_t limit)
    {
        // Runs in the test's own process, independent of the program on the bus, and so gives the
        // expected answers.
        LiveCollection collection(
            LiveCollection::Files{dir.file("k.txt"), FaceFormat::Ime, dir.file("k.bnr")},
            "C",
            dir.file("unused-recent"),
            dir.file("unused-favorites"));
        return FaceSearch(collection).Find(query, limit);
    }

    static QString described(const FoundKao& found)
    {
        // The text both desktops should show beside a face: "ねこ · 動物" with a category, the reading
        // alone without one. The category is converted from code page 932; the reading is used as
        // it is.
        const std::string bunrui = Cp932ToUtf8(found.bunrui);
        return QString::fromStdString(bunrui.empty() ? found.face.yomiText
                                                     : found.face.yomiText + " · " + bunrui);
    }

    // Empty when there is no file yet, so a search in it fails without reading a missing file.
    std::string recentBytes() { return exists(recentFile()) ? readBytes(recentFile()) : std::string(); }
    std::string recentFile() { return dir.file("home/state/nikoriba/recent"); }

    Process daemon;
    std::string address;
    std::unique_ptr<QDBusConnection> bus;
};

TEST_F(DesktopSearchBus, AnswersAreTheFindBarsAndAStartByTheBusShowsNoWindowAndEndsWhenIdle)
{
    // Shows that the program seen later was started by the calls in this test.
    ASSERT_EQ(servicePid(), -1);
    // One reading in hiragana, katakana and half-width katakana, and a character that occurs in
    // faces only.
    for (const char* query : {"ねこ", "ネコ", "ﾈｺ", "ω"}) {
        SCOPED_TRACE(query);
        const std::vector<FoundKao> expected = findBar(query, DesktopSearchService::GnomeRows);
        // Without a hit on this side, the comparisons below would pass with nothing compared.
        ASSERT_FALSE(expected.empty());
        const QStringList ids = gnomeIds({QString::fromUtf8(query)});
        const QList<QVariantMap> metas = gnomeMetas(ids);
        // Fatal on purpose, as the loop indexes metas by the positions in expected.
        ASSERT_EQ(metas.size(), static_cast<qsizetype>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const QVariantMap& meta = metas[static_cast<qsizetype>(i)];
            EXPECT_EQ(meta.value(QStringLiteral("id")).toString(), ids.value(static_cast<qsizetype>(i)));
            EXPECT_EQ(meta.value(QStringLiteral("name")).toString().toStdString(), expected[i].face.Text())
                << i;
            EXPECT_EQ(meta.value(QStringLiteral("description")).toString(), described(expected[i])) << i;
        }
        // Searched again because KRunner has a row limit of its own.
        const std::vector<FoundKao> expectedRunner = findBar(query, DesktopSearchService::KRunnerRows);
        const QList<KRunnerMatch> matches = krunnerMatches(QString::fromUtf8(query));
        ASSERT_EQ(matches.size(), static_cast<qsizetype>(expectedRunner.size()));
        for (std::size_t i = 0; i < expectedRunner.size(); ++i) {
            const KRunnerMatch& match = matches[static_cast<qsizetype>(i)];
            EXPECT_EQ(match.text.toStdString(), expectedRunner[i].face.Text()) << i;
            EXPECT_EQ(match.properties.value(QStringLiteral("subtext")).toString(),
                      described(expectedRunner[i]));
            // KRunner sorts by relevance, so it must fall strictly from row to row to keep the
            // find bar's order; equal values would leave the order open.
            if (i > 0) {
                EXPECT_LT(match.relevance, matches[static_cast<qsizetype>(i) - 1].relevance);
            }
        }
    }
    const pid_t pid = servicePid();
    ASSERT_GT(pid, 0) << "the bus did not start the program";
    EXPECT_TRUE(mainWindows(false).empty()) << "a start by the bus showed a window";

    // Requests keep it: three idle times with one every half of one.
    for (int i = 0; i < 6; ++i) {
        // Six rounds of 1000 ms make 6 s, well past the 2 s after which an unasked program ends,
        // so each request has to start the count anew.
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs / 2));
        ASSERT_FALSE(gnomeIds({QStringLiteral("くま")}).isEmpty());
    }
    EXPECT_TRUE(alive(pid)) << "it ended while asked";
    EXPECT_TRUE(waitFor(std::chrono::milliseconds(kIdleMs) + 5s, [&] { return !alive(pid); }))
        << "it did not end when idle";
    // The name is free again, and asking for its owner has not started a new copy.
    EXPECT_EQ(servicePid(), -1);
    EXPECT_TRUE(mainWindows(false).empty());
}

TEST_F(DesktopSearchBus, APickCopiesTheFaceWhichOutlivesTheProgramAndAnUnknownIdDoesNothing)
{
    const QStringList ids = gnomeIds({QStringLiteral("ねこ")});
    ASSERT_GE(ids.size(), 2);
    const pid_t first = servicePid();
    // Besides an empty id and one of no known form, these are a listed reading with a face that is
    // not listed, and a listed face under the wrong reading. So an id must match in both parts.
    for (const QString& unknown :
         {QString(), QStringLiteral("bogus"), QStringLiteral("6:ねこ(x)"), QStringLiteral("6:くま(=^・^=)")})
        activate(unknown);
    // That nothing happens cannot be waited for, so a wrong copy gets this long to show itself.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(paste("UTF8_STRING"), "") << "an unknown id put something on the clipboard";
    EXPECT_FALSE(exists(recentFile())) << "an unknown id wrote the recent faces";

    // (・ソ・), the second face: its Shift_JIS bytes exactly, as a copy in the window gives.
    const std::vector<FoundKao> expected = findBar("ねこ", 8);
    // Makes sure that row 1 is the face meant, since ids[1] is picked by its place. The second
    // byte of ソ in Shift_JIS is 0x5C, the backslash, so any treatment as an escape would change
    // the bytes.
    ASSERT_EQ(expected[1].face.kao, kFace);
    activate(ids[1]);
    // Polled because the method's answer need not mean that the clipboard is already filled.
    EXPECT_TRUE(waitFor(5s, [&] { return paste("text/plain;charset=Shift_JIS") == kFace; }));
    EXPECT_EQ(paste("UTF8_STRING"), Cp932ToUtf8(kFace));
    EXPECT_NE(recentBytes().find(Cp932ToUtf8(kFace)), std::string::npos) << recentBytes();
    ASSERT_TRUE(waitFor(std::chrono::milliseconds(kIdleMs) + 5s, [&] { return !alive(first); }));
    // An X selection lives only as long as the client that owns it, so after the program's end
    // something else must be serving the copy.
    EXPECT_EQ(paste("text/plain;charset=Shift_JIS"), kFace) << "the copy went with the program";

    // KRunner's pick, by a start of its own.
    const QList<KRunnerMatch> matches = krunnerMatches(QStringLiteral("ω"));
    ASSERT_FALSE(matches.isEmpty());
    const pid_t second = servicePid();
    // The first copy had ended, so the match request above must have started another.
    EXPECT_NE(second, first);
    // The second argument of Run names an action; empty means the plain pick.
    const QDBusMessage run = call(
        DesktopSearchService::RunnerPath, kKRunner, QStringLiteral("Run"), {matches.front().id, QString()});
    EXPECT_EQ(run.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitFor(5s, [&] { return paste("UTF8_STRING") == matches.front().text.toStdString(); }));
    EXPECT_NE(recentBytes().find(matches.front().text.toStdString()), std::string::npos);
    ASSERT_TRUE(waitFor(std::chrono::milliseconds(kIdleMs) + 5s, [&] { return !alive(second); }));
    EXPECT_EQ(paste("UTF8_STRING"), matches.front().text.toStdString());
}

TEST_F(DesktopSearchBus, ASearchLaunchedOrANormalStartOpensTheWindowInTheRunningCopy)
{
    // Gets a copy running without a window before the normal start below.
    ASSERT_FALSE(gnomeIds({QStringLiteral("ねこ")}).isEmpty());
    const pid_t pid = servicePid();
    ASSERT_GT(pid, 0);
    // A start from the menu while it runs: its window, in that copy.
    Process start = startChild({kProgram}, env);
    // The new process has to end by itself while the window appears and the name keeps its owner;
    // together these show that the running copy took over the request.
    ASSERT_TRUE(waitExit(start.pid, 5s)) << "the second start did not end";
    ::close(start.output);
    ASSERT_FALSE(mainWindows(true).empty()) << "no window came";
    EXPECT_EQ(servicePid(), pid);
    // With its window open it stays past the idle time.
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs) + 1s);
    EXPECT_TRUE(alive(pid));

    // The overview's "more": the find bar shows the terms; Enter copies
    // what it found first.
    const QDBusMessage launched = call(DesktopSearchService::ProviderPath,
                                       kGnome,
                                       QStringLiteral("LaunchSearch"),
                                       {QStringList{QStringLiteral("ω")}, QVariant::fromValue(0u)});
    EXPECT_EQ(launched.type(), QDBusMessage::ReplyMessage);
    // Limited to one row, this is the face that Enter should take. The at(0) throws if the search
    // finds nothing, which fails the test.
    const std::string first = findBar("ω", 1).at(0).face.Text();
    // An Enter sent before the find bar is ready is lost, so the key is repeated, up to 20 times
    // at 200 ms apart. The check after the loop decides.
    for (int attempt = 0; attempt < 20 && paste("UTF8_STRING") != first; ++attempt) {
        std::this_thread::sleep_for(200ms);
        xdotool({"key", "Return"});
    }
    EXPECT_EQ(paste("UTF8_STRING"), first);
}

TEST_F(DesktopSearchBus, BadTermsGetAnAnswerOrNothingInTimeAndChangeNoFile)
{
    // Taken before the first request, so that a change made during the program's start would show
    // up too.
    const std::string kao = readBytes(dir.file("k.txt"));
    const std::string bunrui = readBytes(dir.file("k.bnr"));
    const std::string settings = readBytes(dir.file("config/Kirinoha.conf"));
    ASSERT_FALSE(gnomeIds({QStringLiteral("ねこ")}).isEmpty());
    const pid_t pid = servicePid();

    const QString longTerm(10000, QChar(u'ね'));
    // No terms, an empty one, blanks only, and two of 10000 characters that match no entry. The
    // first of the long ones takes 30000 bytes in UTF-8. Each must give an empty answer within a
    // second.
    for (const QStringList& terms : {QStringList(),
                                     QStringList{QString()},
                                     QStringList{QStringLiteral("  ")},
                                     QStringList{longTerm},
                                     QStringList{QString(10000, QLatin1Char('x'))}}) {
        QElapsedTimer took;
        took.start();
        EXPECT_TRUE(gnomeIds(terms).isEmpty());
        EXPECT_LT(took.elapsed(), 1000);
    }
    // Ids that belong to no face are left out of the answer; they neither make the call fail nor
    // give empty rows.
    EXPECT_TRUE(gnomeMetas({QStringLiteral("bogus"), longTerm}).isEmpty());
    EXPECT_TRUE(krunnerMatches(longTerm).isEmpty());

    // A thousand at once: every one answered.
    std::vector<QDBusPendingCall> calls;
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < 1000; ++i) {
        QDBusMessage message = QDBusMessage::createMethodCall(DesktopSearchService::BusName,
                                                              DesktopSearchService::ProviderPath,
                                                              kGnome,
                                                              QStringLiteral("GetInitialResultSet"));
        // Two of three calls ask for ねこ. The others, at i = 0, 3, 6 up to 999, send i times ω, so
        // the terms grow from empty to 999 characters.
        message << QStringList{i % 3 ? QStringLiteral("ねこ") : QString(i, QChar(u'ω'))};
        // The calls are sent without waiting, so they pile up. Each may take 20 s, longer than the
        // 10 s allowed for all, so slowness shows in the measured time and not as an error.
        calls.push_back(bus->asyncCall(message, 20000));
    }
    for (QDBusPendingCall& pending : calls) {
        pending.waitForFinished();
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
    }
    EXPECT_LT(took.elapsed(), 10000);

    // Terms that are not UTF-8 never reach the program: the bus hangs up on
    // whoever sends them. The same call with good terms is one it passes on.
    const auto raw = [&](const std::string& term) {
        // Serial 2, since sendRawAndHungUp has used 1 for Hello on the same connection.
        return rawCall(2,
                       DesktopSearchService::BusName.toStdString(),
                       DesktopSearchService::ProviderPath.toStdString(),
                       kGnome.toStdString(),
                       "GetInitialResultSet",
                       "as",
                       {term},
                       true);
    };
    // The counter-check: if rawCall built a malformed message, the bus would hang up here as well,
    // and the results below would say nothing about the terms.
    EXPECT_FALSE(sendRawAndHungUp(dir.file("runtime/bus"), raw("ねこ")));
    // Four ways to break UTF-8: bytes that occur nowhere in it, a continuation byte without a
    // start, the surrogate U+D800, and a full stop (0x2E) spelled in two bytes.
    for (const std::string term : {"\xff\xfe", "ね\x80こ", "\xed\xa0\x80", "\xc0\xae"}) {
        EXPECT_TRUE(sendRawAndHungUp(dir.file("runtime/bus"), raw(term)));
        // The program must still answer after each of them, and the request also keeps it from
        // going idle during the raw calls.
        EXPECT_FALSE(gnomeIds({QStringLiteral("ω")}).isEmpty());
    }

    // Nine entries stand under ねこ in that very spelling, so eight is the limit on rows and not the
    // number of faces found.
    EXPECT_EQ(gnomeIds({QStringLiteral("ねこ")}).size(), 8);
    // The same process from first to last: had it died on the way, the bus would have started
    // another with a new id.
    EXPECT_EQ(servicePid(), pid);

    // Searching alone must write nothing: the data files and the settings are unchanged byte for
    // byte, and without a pick there is no file of recent faces.
    EXPECT_EQ(readBytes(dir.file("k.txt")), kao);
    EXPECT_EQ(readBytes(dir.file("k.bnr")), bunrui);
    EXPECT_EQ(readBytes(dir.file("config/Kirinoha.conf")), settings);
    EXPECT_FALSE(exists(recentFile()));
}

} // namespace
