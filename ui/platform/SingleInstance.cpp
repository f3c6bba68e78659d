#include "ui/platform/SingleInstance.h"

#include "core/io/FileLock.h"
#include "core/io/XdgFolders.h"
#include "ui/platform/DesktopSession.h"
#include "ui/platform/KWinActivation.h"
#include "ui/platform/SwayFocus.h"
#include "ui/platform/XcbAtom.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace {

constexpr int kConnectTimeoutMs = 1000;
// Long enough for a start that holds the lock to ask a copy that hangs.
constexpr int kLockTimeoutMs = 2 * SingleInstance::AnswerTimeoutMs + 2000;
// Each value a request passes on, and the whole line.
constexpr qsizetype kMaxValue = 2048;
constexpr qsizetype kMaxRequest = 2 * kMaxValue + 128;
constexpr qsizetype kMaxDisplayPart = 48;
constexpr int kServerTimeTimeoutMs = 500;
const QByteArray kActivate = "activate";
const QByteArray kAnswer = "ok\n";
// The Wayland activation token and the X startup notification id.
const QByteArray kTokenName = "xdg-activation-token";
const QByteArray kStartupName = "desktop-startup-id";

enum class Folder { Missing, Private, Unfit };

// Only a folder of this user that nobody else may enter holds the socket:
// another user could otherwise answer in the running copy's place.
Folder folderState(const QString& folder)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return errno == ENOENT ? Folder::Missing : Folder::Unfit;
    const bool own = S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    return own ? Folder::Private : Folder::Unfit;
}

bool fitsSocketAddress(const QString& path)
{
    return static_cast<std::size_t>(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
}

// "activate", then what the start was given to come to the front with, as
// NAME=VALUE words. A value that could break the line is not passed on.
QByteArray requestFor(const QByteArray& activationToken, const QByteArray& startupId)
{
    QByteArray request = kActivate;
    for (const auto& [name, value] :
         {std::pair{kTokenName, activationToken}, std::pair{kStartupName, startupId}}) {
        const bool plain
            = std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < '\x7f'; });
        if (!value.isEmpty() && plain && value.size() <= kMaxValue)
            request += ' ' + name + '=' + value;
    }
    return request + '\n';
}

// The value of that name in a request's words; empty when not given.
QByteArray valueIn(const QList<QByteArray>& words, const QByteArray& name)
{
    for (const QByteArray& word : words) {
        if (word.size() > name.size() && word.startsWith(name) && word.at(name.size()) == '=')
            return word.mid(name.size() + 1);
    }
    return {};
}

// The startup notification message to the root window, in the pieces of
// 20 bytes a client message holds, as the launcher's monitor reads them.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t window, const QByteArray& message)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t begin = InternAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = InternAtom(connection, "_NET_STARTUP_INFO");
    // With its closing nul.
    const QByteArray text = message + '\0';
    for (qsizetype at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        const QByteArray piece = text.mid(at, 20);
        std::memcpy(event.data.data8, piece.constData(), static_cast<std::size_t>(piece.size()));
        xcb_send_event(
            connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

} // namespace

SingleInstance::SingleInstance(QString path, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
{
}

SingleInstance::~SingleInstance()
{
    close();
}

QString SingleInstance::socketName(uid_t uid, const QString& waylandDisplay, const QString& x11Display)
{
    QString display = waylandDisplay;
    if (display.isEmpty()) {
        display = x11Display;
        // ":0", ":0.0" and "unix:0.1" are one X display; the screen does
        // not count.
        const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            const qsizetype dot = display.indexOf(QLatin1Char('.'), colon);
            if (dot >= 0)
                display.truncate(dot);
            if (display.startsWith(QLatin1String("unix:")))
                display.remove(0, 4);
        }
    }
    QString part;
    for (const QChar c : display) {
        const bool plain
            = (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('-') || c == QLatin1Char('.');
        part += plain ? c : QLatin1Char('_');
    }
    // A Wayland display given as a long path would not fit in a socket
    // address.
    if (part.size() > kMaxDisplayPart)
        part = QString::fromLatin1(
            QCryptographicHash::hash(display.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    if (part.isEmpty())
        part = QStringLiteral("none");
    return QStringLiteral("nikoriba-%1-%2").arg(uid).arg(part);
}

QString SingleInstance::defaultPath()
{
    const uid_t uid = ::geteuid();
    const QString name
        = socketName(uid, qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"));
    QStringList folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(QLatin1Char('/')) && folderState(runtime) == Folder::Private)
        folders << runtime;
    folders << QDir::tempPath() + QStringLiteral("/nikoriba-%1").arg(uid);
    for (const QString& folder : folders) {
        const QString path = QDir::cleanPath(folder) + QLatin1Char('/') + name;
        if (fitsSocketAddress(path))
            return path;
    }
    return {};
}

SingleInstance::Claim SingleInstance::claim(const QByteArray& activationToken, const QByteArray& startupId)
{
    if (m_path.isEmpty() || m_server)
        return Claim::Alone;
    const QByteArray request = requestFor(activationToken, startupId);
    const QString folder = QFileInfo(m_path).path();
    Folder state = folderState(folder);
    if (state == Folder::Private && ask(request) == Reply::Answered)
        return Claim::Running;
    if (state == Folder::Missing) {
        MakeFolders(QFile::encodeName(folder).toStdString(), 0700);
        state = folderState(folder);
    }
    if (state != Folder::Private)
        return Claim::Alone;
    // Serialises the starts that take the name over, so that none removes
    // the socket another has just made. Without the lock in time the start
    // goes on all the same.
    FileLock lock(QFile::encodeName(m_path).toStdString(), FileLock::Access::Private);
    [[maybe_unused]] const int locked = lock.lockWithin(std::chrono::milliseconds(kLockTimeoutMs));
    return takeName(request);
}

SingleInstance::Claim SingleInstance::takeName(const QByteArray& request)
{
    // Another start may have taken the name while this one waited.
    if (ask(request) == Reply::Answered)
        return Claim::Running;
    // Nobody answers there: what is left belongs to a copy that was killed,
    // or to one that hangs.
    QLocalServer::removeServer(m_path);
    auto* server = new QLocalServer(this);
    if (server->listen(m_path)) {
        m_server = server;
        connect(m_server, &QLocalServer::newConnection, this, [this] { acceptClients(); });
        return Claim::Claimed;
    }
    delete server;
    // A start that went ahead without the lock listens there now.
    return ask(request) == Reply::Answered ? Claim::Running : Claim::Alone;
}

SingleInstance::Reply SingleInstance::ask(const QByteArray& request) const
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return Reply::NoServer;
    // A copy that is going away or hangs must not keep this start waiting.
    const QDeadlineTimer deadline(AnswerTimeoutMs);
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return Reply::Silent;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return Reply::Silent;
    }
    return socket.readLine() == kAnswer ? Reply::Answered : Reply::Silent;
}

void SingleInstance::acceptClients()
{
    while (QLocalSocket* client = m_server ? m_server->nextPendingConnection() : nullptr) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, client, [this, client] { readRequest(client); });
        // One that never finishes its line does not stay.
        QTimer::singleShot(AnswerTimeoutMs, client, [client] { client->abort(); });
    }
}

void SingleInstance::readRequest(QLocalSocket* client)
{
    if (!client->canReadLine()) {
        if (client->bytesAvailable() > kMaxRequest)
            client->abort();
        return;
    }
    QByteArray line = client->readLine(kMaxRequest + 1);
    if (!line.endsWith('\n')) {
        client->abort();
        return;
    }
    line.chop(1);
    const QList<QByteArray> words = line.split(' ');
    if (words.front() != kActivate) {
        client->abort();
        return;
    }
    // The answer comes once the window has been shown and raised.
    emit activationRequested(valueIn(words, kTokenName), valueIn(words, kStartupName));
    client->write(kAnswer);
    client->disconnectFromServer();
}

void SingleInstance::close()
{
    if (!m_server)
        return;
    // The socket goes first, so no start reaches a window that is leaving.
    m_server->close();
    // Those let in already get no answer either.
    for (QLocalSocket* client : m_server->findChildren<QLocalSocket*>())
        client->abort();
    m_server->deleteLater();
    m_server = nullptr;
}

void SingleInstance::bringToFront(QWidget* window, const QByteArray& activationToken,
                                  const QByteArray& startupId)
{
    // Qt's Wayland windows take the token that allows them to come to the
    // front from the environment.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    // Without a token GNOME raises no window of ours, it only marks it; a
    // window mapped anew comes up in front with the input, as at the start.
    // Qt cannot tell a minimised Wayland window, so any not active is.
    else if (!window->isActiveWindow() && QGuiApplication::platformName() == QLatin1String("wayland"))
        window->hide();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // sway only marks a window that asks without a token (a key bound to
    // "exec nikoriba" gives none); it focuses it when told.
    if (!DesktopSession::current().swaySocket.isEmpty())
        SwayFocus::focusProcess(QCoreApplication::applicationPid(), this);
    m_front = window;
    m_startupId = startupId;
    if (!startupId.isEmpty())
        setStartupId(window, startupId);
    if (!askServerTime(window)) {
        activate();
        return;
    }
    // Should the time not come, the input is asked for all the same.
    QTimer::singleShot(kServerTimeTimeoutMs, this, [this] { activate(); });
}

bool SingleInstance::askServerTime(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    if (!m_timeAtom) {
        m_timeAtom = InternAtom(connection, "_NIKORIBA_SERVER_TIME");
        if (!m_timeAtom)
            return false;
    }
    if (!m_filtering) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
    // Appending nothing to a property of the window makes the server send a
    // PropertyNotify with its time; Qt takes that time as it passes.
    xcb_change_property(connection,
                        XCB_PROP_MODE_APPEND,
                        static_cast<xcb_window_t>(window->winId()),
                        m_timeAtom,
                        XCB_ATOM_INTEGER,
                        32,
                        0,
                        nullptr);
    xcb_flush(connection);
    return true;
}

bool SingleInstance::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_front || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY
        || static_cast<const xcb_property_notify_event_t*>(message)->atom != m_timeAtom)
        return false;
    // Qt handles the event after this filter; the input is asked for after
    // that, with the new time.
    QTimer::singleShot(0, this, [this] { activate(); });
    return false;
}

void SingleInstance::activate()
{
    QWidget* window = m_front;
    m_front = nullptr;
    if (!window)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* front = modal && modal != window ? modal : window;
    if (front == modal)
        modal->raise();
    front->activateWindow();
    if (KWinActivation::applies()) {
        if (!m_kwin)
            m_kwin = new KWinActivation(this);
        m_kwin->activate(front->windowTitle());
    }
    // The start is over: the launcher's busy sign ends.
    const QByteArray startupId = std::exchange(m_startupId, QByteArray());
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!startupId.isEmpty() && x11 && x11->connection()) {
        QByteArray quoted = startupId;
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        sendStartupMessage(
            x11->connection(), static_cast<xcb_window_t>(window->winId()), "remove: ID=\"" + quoted + '"');
        xcb_flush(x11->connection());
    }
}

void SingleInstance::setStartupId(QWidget* window, const QByteArray& startupId)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // The start's id on the window it brings forward: a window manager
    // that prevents focus stealing (metacity) takes the launch's time from
    // it and lets the window have the focus.
    xcb_change_property(connection,
                        XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()),
                        InternAtom(connection, "_NET_STARTUP_ID"),
                        InternAtom(connection, "UTF8_STRING"),
                        8,
                        static_cast<std::uint32_t>(startupId.size()),
                        startupId.constData());
    xcb_flush(connection);
}
