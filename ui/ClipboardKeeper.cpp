/*
 * Keeps a copied face available for pasting after the program ends, by starting the same
 * executable again as a small clipboard owner. handOver() decides in the ending program whether
 * that is needed, and startKeeper() spawns the process with a marking environment variable and
 * sends it the face through a pipe. The new process recognises itself with isKeeper(), and
 * runKeeper() takes the clipboard, answers with one byte and serves the copy until another owner
 * appears. runKeeper() makes its own QGuiApplication, so it has to be called before any other is
 * made.
 */
#include "ui/ClipboardKeeper.h"

#include "ui/PathText.h"
#include "ui/SjisCodec.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

const char kKeeperVariable[] = "NIKORIBA_CLIPBOARD_KEEPER";
// Also the mark of a face copied here: handOver() ignores a clipboard without this type.
const char kShiftJisType[] = "text/plain;charset=Shift_JIS";
// The longest that waiting for the keeper's answer can delay the program's end.
constexpr int kReadyTimeoutMs = 5000;

// A pipe may accept only part of the data, so this goes on from where the last write stopped.
// False can mean that some bytes did go out.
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

// Other programs get decoded text, while the original bytes travel along so that handOver() need
// not convert back. The caller owns the result until setMimeData() takes it.
QMimeData* ClipboardKeeper::faceData(const std::string& face)
{
    auto* data = new QMimeData;
    data->setText(SjisCodec::decode(face));
    data->setData(QString::fromLatin1(kShiftJisType), QByteArray::fromStdString(face));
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

    std::string face;
    char block[4096];
    // Reads until end of input, which comes only when all write ends are closed; startKeeper()
    // must therefore close its end before it waits for the answer.
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        face.append(block, static_cast<std::size_t>(n));
    }

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(faceData(face));
    const bool owns = clipboard->ownsClipboard();
    // Tell the program it may end now: the copy is served from here. Should
    // it be gone already, there is no one left to tell.
    (void)writeAll(STDOUT_FILENO, "1", 1);
    ::close(STDOUT_FILENO);
    // Without the clipboard there is nothing to serve, and the process would stay for no purpose.
    if (!owns)
        return 0;

    // The event loop answers paste requests. The mouse selection reports through the same signal,
    // so the mode is checked before a loss of ownership ends the keeper.
    QObject::connect(clipboard, &QClipboard::changed, &application, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    return application.exec();
}

// Needs the application object still alive, for the clipboard, the platform name and the
// executable's path.
void ClipboardKeeper::handOver()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Another program's copy is that program's to keep.
    if (!clipboard->ownsClipboard())
        return;
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(kShiftJisType)))
        return;
    const std::string face = data->data(QString::fromLatin1(kShiftJisType)).toStdString();

    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        if (clipboardManagerRunning())
            return; // Qt hands the copy to it as the application ends
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        // A client without a window cannot own the Wayland clipboard; the
        // keeper serves it through XWayland, which the compositor mirrors.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
    } else {
        return;
    }
    // Without a keeper the copy ends with the program, as it would anyway.
    (void)startKeeper(face);
}

bool ClipboardKeeper::clipboardManagerRunning()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const char name[] = "CLIPBOARD_MANAGER";
    // The 1 asks only for an existing atom: if nobody has named it, no manager can be running. The
    // length leaves out the terminating zero, and xcb replies are freed by the caller.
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

bool ClipboardKeeper::startKeeper(const std::string& face)
{
    // The face goes through a pipe, never through a command line.
    int input[2];
    int ready[2];
    // Close-on-exec keeps the child from inheriting the pipes' original ends; with a copy of
    // input[1] it would never see the end of its own input. The dup2 copies on stdin and stdout
    // stay open.
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        // 16 is the length of the name with its equals sign. The old entry is dropped because a
        // second one with the same name might be passed over.
        if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0)
            environment.emplace_back(*entry);
    }
    environment.emplace_back(std::string(kKeeperVariable) + "=1");
    environment.emplace_back("QT_QPA_PLATFORM=xcb");
    // The pointers lead into the strings above, so they are taken only once that vector has
    // stopped growing.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string self = PathText::encode(QCoreApplication::applicationFilePath());
    char* argv[] = {self.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: it outlives this process and any terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(ready[1]);

    bool started = false;
    if (spawned == 0 && writeAll(input[1], face.data(), face.size())) {
        ::close(input[1]);
        // Marks the end as closed, so that the cleanup below does not close it twice.
        input[1] = -1;
        // Wait until the keeper owns the clipboard, so there is no moment
        // with nothing to paste.
        pollfd wait{ready[0], POLLIN, 0};
        char byte = 0;
        // If the keeper dies early, its end of the pipe closes, poll() wakes and read() returns 0,
        // so the result is false without the full wait.
        started = ::poll(&wait, 1, kReadyTimeoutMs) == 1 && ::read(ready[0], &byte, 1) == 1;
    }
    if (input[1] >= 0)
        ::close(input[1]);
    ::close(ready[0]);
    return started;
}
