#include "ui/platform/ClipboardKeeper.h"

#include "ui/base/FaceMimeData.h"
#include "ui/base/PathText.h"
#include "ui/base/SjisCodec.h"
#include "ui/platform/XcbAtom.h"

#include <QClipboard>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

const char kKeeperVariable[] = "NIKORIBA_CLIPBOARD_KEEPER";
constexpr int kReadyTimeoutMs = 5000;

[[nodiscard]] bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

QMimeData* ClipboardKeeper::faceData(const std::string& face)
{
    return faceData(face, SjisCodec::decode(face));
}

QMimeData* ClipboardKeeper::faceData(const std::string& face, const QString& text)
{
    return FaceMimeData::ofShiftJis(face, text);
}

QMimeData* ClipboardKeeper::utf8FaceData(const std::string& face)
{
    return FaceMimeData::ofUtf8(face);
}

void ClipboardKeeper::putFace(const std::string& face, bool utf8)
{
    QGuiApplication::clipboard()->setMimeData(utf8 ? utf8FaceData(face) : faceData(face));
}

void ClipboardKeeper::putFace(const Face& face, const QString& text)
{
    QGuiApplication::clipboard()->setMimeData(FaceMimeData::of(face, text));
}

QByteArray ClipboardKeeper::packFormats(const QMimeData& data)
{
    QByteArray packed;
    QDataStream out(&packed, QIODevice::WriteOnly);
    const QStringList formats = data.formats();
    out << static_cast<quint32>(formats.size());
    for (const QString& format : formats)
        out << format << data.data(format);
    return packed;
}

QMimeData* ClipboardKeeper::unpackFormats(const QByteArray& packed)
{
    auto* data = new QMimeData;
    QDataStream in(packed);
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString format;
        QByteArray bytes;
        in >> format >> bytes;
        if (in.status() == QDataStream::Ok)
            data->setData(format, bytes);
    }
    return data;
}

bool ClipboardKeeper::isKeeper()
{
    const char* value = std::getenv(kKeeperVariable);
    return value && std::strcmp(value, "1") == 0;
}

int ClipboardKeeper::runKeeper(int& argc, char** argv)
{
    ::unsetenv(kKeeperVariable);
    QGuiApplication application(argc, argv);

    QByteArray packed;
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        packed.append(block, n);
    }

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(unpackFormats(packed));
    const bool owns = clipboard->ownsClipboard();
    // Tell the program it may end now: the copy is served from here. Should
    // it be gone already, there is no one left to tell.
    (void)writeAll(STDOUT_FILENO, "1", 1);
    ::close(STDOUT_FILENO);
    if (!owns)
        return 0;

    QObject::connect(clipboard, &QClipboard::changed, &application, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    return application.exec();
}

ClipboardKeeper::Path ClipboardKeeper::choosePath(const DesktopSession& session, bool wlCopyFound,
                                                  bool managerRunning)
{
    const bool xcb = session.platform == QLatin1String("xcb");
    const bool wayland = session.platform.startsWith(QLatin1String("wayland"));
    if (!xcb && !wayland)
        return Path::Nothing;
    if (wayland || session.waylandDisplay) {
        // On XWayland the compositor's window manager may own
        // CLIPBOARD_MANAGER without keeping anything, so no manager is
        // trusted here; and the keeper's X selection reaches Wayland
        // programs only on some compositors.
        if (wlCopyFound)
            return Path::WlCopy;
        return xcb || session.x11Display ? Path::Keeper : Path::Nothing;
    }
    if (!xcb)
        return Path::Nothing;
    return managerRunning ? Path::ManagerThenCheck : Path::Keeper;
}

ClipboardKeeper::Check ClipboardKeeper::handOver()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return {};
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText())
        return {};
    const std::string formats = packFormats(*data).toStdString();
    const std::string text = data->text().toStdString();
    const std::string self = PathText::encode(QCoreApplication::applicationFilePath());

    const DesktopSession& session = DesktopSession::current();
    const QString wlCopy = QStandardPaths::findExecutable(QStringLiteral("wl-copy"));
    const bool managerRunning = session.platform == QLatin1String("xcb") && clipboardManagerRunning();

    switch (choosePath(session, !wlCopy.isEmpty(), managerRunning)) {
    case Path::Nothing:
        return {};
    case Path::ManagerThenCheck:
        return Check{formats, self, text};
    case Path::WlCopy:
        if (startWlCopy(PathText::encode(wlCopy), text)) {
            // The compositor's XWayland bridge carries the Wayland selection
            // to X programs; whether it takes the X selection from us is its
            // own affair (KWin does only while an X window has the focus).
            // A wait for that could last the whole deadline, and a keeper
            // would go on serving this face to X programs after the next copy.
            if (session.platform == QLatin1String("xcb"))
                return {};
            // wl-copy's server sets the selection a moment after it has
            // gone to the background, and our source is cancelled then:
            // leave only once it has, so the copy never goes with us.
            QDeadlineTimer deadline(kReadyTimeoutMs);
            while (clipboard->ownsClipboard() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return {};
        }
        // Without wl-copy the keeper serves the X clipboard, which only
        // some compositors pass on to Wayland programs.
        if (session.platform != QLatin1String("xcb") && !session.x11Display)
            return {};
        break;
    case Path::Keeper:
        break;
    }
    // Without a keeper the copy ends with the program, as it would anyway.
    (void)startKeeper(self, formats);
    return {};
}

void ClipboardKeeper::checkAfterApplication(const Check& check)
{
    if (check.formats.empty() || x11ServesText(check.text))
        return;
    (void)startKeeper(check.self, check.formats);
}

bool ClipboardKeeper::startWlCopy(const std::string& wlCopy, const std::string& text)
{
    // The text goes through a pipe, never through a command line.
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    std::string program = wlCopy;
    std::string typeOption = "--type";
    std::string type = "text/plain;charset=utf-8";
    char* argv[] = {program.data(), typeOption.data(), type.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    // Its server lives on in the background and must not hold a pipe of
    // whoever started us open.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    if (spawned != 0) {
        ::close(input[1]);
        return false;
    }

    // A wl-copy that ends before reading must not end us with SIGPIPE.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const bool written = writeAll(input[1], text.data(), text.size());
    ::close(input[1]);
    const timespec now{};
    while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {}
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // By default wl-copy reads all of its input, then forks: the parent
    // ends and a server in the background holds the copy, in the session
    // started here, until something else is copied. So its end tells that
    // the text is taken; --foreground would leave nothing to wait for.
    int status = 0;
    QDeadlineTimer deadline(kReadyTimeoutMs);
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && !deadline.hasExpired())
        ::usleep(10000);
    if (ended != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return false;
    }
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ClipboardKeeper::clipboardManagerRunning()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const char name[] = "CLIPBOARD_MANAGER";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t manager = atom->atom;
    std::free(atom);
    if (manager == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, manager), nullptr);
    const bool running = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return running;
}

bool ClipboardKeeper::startKeeper(const std::string& self, const std::string& formats)
{
    // The copy goes through a pipe, never through a command line.
    int input[2];
    int ready[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0)
            environment.emplace_back(*entry);
    }
    environment.emplace_back(std::string(kKeeperVariable) + "=1");
    environment.emplace_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string program = self;
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: it outlives this process and any terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(ready[1]);

    bool started = false;
    if (spawned == 0 && writeAll(input[1], formats.data(), formats.size())) {
        ::close(input[1]);
        input[1] = -1;
        // Wait until the keeper owns the clipboard, so there is no moment
        // with nothing to paste.
        pollfd wait{ready[0], POLLIN, 0};
        char byte = 0;
        started = ::poll(&wait, 1, kReadyTimeoutMs) == 1 && ::read(ready[0], &byte, 1) == 1;
    }
    if (input[1] >= 0)
        ::close(input[1]);
    ::close(ready[0]);
    return started;
}

bool ClipboardKeeper::x11ServesText(const std::string& text)
{
    // Qt's connection is gone with the application, and with it our own
    // ownership: whoever answers now is the manager, if anyone.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const auto intern = [connection](const char* name) { return InternAtom(connection, name); };
    const xcb_atom_t clipboard = intern("CLIPBOARD");
    const xcb_atom_t utf8 = intern("UTF8_STRING");
    const xcb_atom_t property = intern("NIKORIBA_CHECK");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    bool served = false;
    if (screen && clipboard && utf8 && property) {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection,
                          XCB_COPY_FROM_PARENT,
                          window,
                          screen->root,
                          0,
                          0,
                          1,
                          1,
                          0,
                          XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual,
                          0,
                          nullptr);
        xcb_convert_selection(connection, window, clipboard, utf8, property, XCB_CURRENT_TIME);
        xcb_flush(connection);
        pollfd wait{xcb_get_file_descriptor(connection), POLLIN, 0};
        QDeadlineTimer deadline(kReadyTimeoutMs);
        bool answered = false;
        while (!answered && !deadline.hasExpired()) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (!event) {
                if (xcb_connection_has_error(connection))
                    break;
                ::poll(&wait, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                answered = true;
                if (notify->property != XCB_ATOM_NONE) {
                    xcb_get_property_reply_t* value = xcb_get_property_reply(
                        connection,
                        xcb_get_property(
                            connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536),
                        nullptr);
                    if (value) {
                        const auto* bytes = static_cast<const char*>(xcb_get_property_value(value));
                        const auto size = static_cast<std::size_t>(xcb_get_property_value_length(value));
                        served = std::string(bytes, size) == text;
                    }
                    std::free(value);
                }
            }
            std::free(event);
        }
    }
    xcb_disconnect(connection);
    return served;
}
