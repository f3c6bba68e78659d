// The socket that keeps one window per user and display: its name, taking it
// over from copies that were killed or hang, two starts at once, and
// bringing the window forward (on Qt's offscreen platform).
#include "ui/platform/SingleInstance.h"

#include "tests/support/OwnHome.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Claim = SingleInstance::Claim;

// Processes events until the condition holds; false when the time is up.
bool waitUntil(std::chrono::milliseconds limit, const std::function<bool()>& condition)
{
    // A steady clock, so that a change of the system time neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds succeeds without
    // processing an event, even with a limit of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the pause keeps this loop from
        // spinning.
        QThread::msleep(2);
    }
    return true;
}

// A start in another thread, as another process would; this thread keeps
// answering meanwhile.
Claim claimElsewhere(const QString& path, const QByteArray& token = {})
{
    // Written by the thread and read only after wait() has reported its end, so it needs no lock.
    Claim result = Claim::Alone;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        SingleInstance other(path);
        result = other.claim(token);
    }));
    thread->start();
    // A plain wait() would block the event loop that a SingleInstance in this thread needs to
    // answer the claim. Waiting in steps of 5 ms lets both sides go on. The other instance is gone
    // again by the time this returns, so a claim it won does not last.
    while (!thread->wait(5))
        QCoreApplication::processEvents();
    return result;
}

// A Unix socket at that path; listening or not, it never answers.
int bindSocket(const std::string& path, bool listening)
{
    // The caller owns the descriptor. Closing it does not remove the socket's file, which is how
    // the tests leave behind what a killed copy would. Without listening, connections are refused;
    // with it, the kernel accepts them into the queue and nobody reads them.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || (listening && ::listen(fd, 4) != 0))
        ADD_FAILURE() << "cannot make a socket at " << path;
    return fd;
}

TEST(SingleInstanceName, OneNamePerUserAndDisplay)
{
    struct Case {
        const char* wayland;
        const char* x11;
        const char* name;
    };
    // The Wayland name wins when both are set. From an X11 name the screen number and a "unix"
    // host are dropped, so ":0", ":0.0" and "unix:0.1" share one name, while the dots in a host
    // stay. Other characters become one underscore each: in "wayland-ü/.." both "ü" and "/" are
    // replaced, giving "wayland-__..".
    const Case cases[] = {
        {"", ":0", "nikoriba-1000-_0"},
        {"", ":0.0", "nikoriba-1000-_0"},
        {"", "unix:0.1", "nikoriba-1000-_0"},
        {"", ":1", "nikoriba-1000-_1"},
        {"", "localhost:10.0", "nikoriba-1000-localhost_10"},
        {"", "host.example.org:2.1", "nikoriba-1000-host.example.org_2"},
        {"wayland-1", ":0", "nikoriba-1000-wayland-1"},
        {"/run/user/1000/wayland-0", ":0", "nikoriba-1000-_run_user_1000_wayland-0"},
        {"wayland-ü/..", "", "nikoriba-1000-wayland-__.."},
        {"", "", "nikoriba-1000-none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wayland) + " | " + c.x11);
        EXPECT_EQ(SingleInstance::socketName(1000, QString::fromUtf8(c.wayland), QString::fromUtf8(c.x11)),
                  QString::fromUtf8(c.name));
    }
    EXPECT_EQ(SingleInstance::socketName(0, {}, QStringLiteral(":0")), QStringLiteral("nikoriba-0-_0"));

    // Long Wayland paths still fit a socket address, and stay apart.
    const QString longPath = QStringLiteral("/run/user/1000/") + QString(100, QLatin1Char('w'));
    // The two paths have 116 characters and differ only in the last, so cutting them to length
    // alone would make the names equal.
    const QString a = SingleInstance::socketName(1000, longPath + QLatin1Char('a'), {});
    const QString b = SingleInstance::socketName(1000, longPath + QLatin1Char('b'), {});
    EXPECT_LE(a.size(), 64);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QStringLiteral("nikoriba-1000-")));
}

TEST(SingleInstanceName, TheRuntimeFolderOnlyWhenItIsPrivate)
{
    TempDir dir;
    // qgetenv gives a null array for an unset variable, which the end of the test uses to tell
    // unset from empty.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    const QByteArray oldWayland = qgetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":7");
    qunsetenv("WAYLAND_DISPLAY");
    const QString name = SingleInstance::socketName(::geteuid(), {}, QStringLiteral(":7"));
    // The folder expected whenever the runtime folder is unsuitable; it carries the user's id, and
    // the socket name in it stays the same.
    const QString fallback = QDir::tempPath() + QStringLiteral("/nikoriba-%1/").arg(::geteuid()) + name;
    const QString runtime = QString::fromStdString(dir.file("run"));
    ::mkdir(dir.file("run").c_str(), 0700);

    struct Case {
        const char* what;
        QByteArray variable;
        mode_t mode;
        QString path;
    };
    // The folder exists in all four cases. Only its mode or the variable changes, so a fallback is
    // due to that one difference.
    const Case cases[] = {
        {"private", runtime.toUtf8(), 0700, runtime + QLatin1Char('/') + name},
        {"others may enter", runtime.toUtf8(), 0755, fallback},
        {"relative", QByteArray("run"), 0700, fallback},
        {"unset", QByteArray(), 0700, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(dir.file("run").c_str(), c.mode);
        if (c.variable.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.variable);
        EXPECT_EQ(SingleInstance::defaultPath(), c.path);
    }
    // Putting back a null array would leave the variable set but empty, so those that were unset
    // are removed again afterwards. The checks above are EXPECTs, which lets a failing case still
    // reach this point.
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("DISPLAY", oldDisplay);
    qputenv("WAYLAND_DISPLAY", oldWayland);
    if (oldRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    if (oldDisplay.isNull())
        qunsetenv("DISPLAY");
    if (oldWayland.isNull())
        qunsetenv("WAYLAND_DISPLAY");
}

// Each test gets a folder of its own, so no socket carries over from one to the next. The path is
// built from dir, which therefore has to be declared first.
class SingleInstanceClaim : public testing::Test
{
protected:
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("nikoriba-test"));
};

TEST_F(SingleInstanceClaim, ALaterStartAsksTheRunningCopyAndEnds)
{
    SingleInstance first(path);
    ASSERT_EQ(first.claim({}), Claim::Claimed);
    QList<QByteArray> tokens;
    // The requests arrive while claimElsewhere processes this thread's events, so tokens is
    // touched by this thread alone.
    QObject::connect(&first, &SingleInstance::activationRequested, &first, [&](const QByteArray& token) {
        tokens << token;
    });

    EXPECT_EQ(claimElsewhere(path, "token-1_x"), Claim::Running);
    // A token that would break the request is left out, the request not.
    EXPECT_EQ(claimElsewhere(path, "two\nlines"), Claim::Running);
    EXPECT_EQ(claimElsewhere(path), Claim::Running);
    // One entry for each later start, in order: the token with a line break arrives empty, just
    // like the one that was not given.
    EXPECT_EQ(tokens, (QList<QByteArray>{"token-1_x", {}, {}}));

    // Closed before the window goes: the next start has the name at once.
    first.close();
    // The limit shows that the new start takes the name without a long wait for an answer from the
    // closed copy.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(claimElsewhere(path), Claim::Claimed);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    // Still three: the last start sent no request to the closed instance.
    EXPECT_EQ(tokens.size(), 3);
}

TEST_F(SingleInstanceClaim, WhatAGoneOrHangingCopyLeftIsTakenOver)
{
    struct Case {
        const char* what;
        // The descriptor stays open during the claim where the owner is to look alive but hanging.
        // Closed earlier, it would turn into the first case.
        std::function<int()> leave; // a descriptor to close afterwards, or -1
    };
    const std::string file = path.toStdString();
    const Case cases[] = {
        {"a socket nobody listens on",
         [&] {
             ::close(bindSocket(file, false));
             return -1;
         }},
        {"a socket whose owner never answers", [&] { return bindSocket(file, true); }},
        {"a plain file",
         [&] {
             writeBytes(file, "x");
             return -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int left = c.leave();
        ASSERT_TRUE(exists(file));
        const auto started = std::chrono::steady_clock::now();
        {
            SingleInstance start(path);
            EXPECT_EQ(start.claim({}), Claim::Claimed);
            // The silent owner costs the start some waiting for an answer; the bound ties that to
            // the timeout instead of a fixed time.
            EXPECT_LT(std::chrono::steady_clock::now() - started,
                      std::chrono::milliseconds(3 * SingleInstance::AnswerTimeoutMs));
            // It answers there now.
            EXPECT_EQ(claimElsewhere(path), Claim::Running);
        }
        // The inner scope has ended, so the destructor of start must have removed the file it put
        // there.
        EXPECT_FALSE(exists(file)) << "the socket outlived its copy";
        if (left >= 0)
            ::close(left);
    }
}

TEST_F(SingleInstanceClaim, OfTwoStartsAtOnceOneOpensTheWindow)
{
    // Which thread wins depends on timing, so one round would prove little. Each round also relies
    // on the one before having removed its socket: in the odd rounds bindSocket reports a failure
    // if the path is still taken.
    for (int round = 0; round < 100; ++round) {
        // A socket left behind in every other round.
        if (round % 2)
            ::close(bindSocket(path.toStdString(), false));
        // Counts the claims that have returned. An instance that left before the count is 2 would
        // free the name, and the other start could then claim it as well.
        std::atomic<int> finished{0};
        Claim results[2] = {Claim::Alone, Claim::Alone};
        auto start = [&](int which) {
            SingleInstance instance(path);
            results[which] = instance.claim({});
            ++finished;
            // The one that took the name answers until both are done.
            while (finished < 2) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::msleep(1);
            }
        };
        std::unique_ptr<QThread> first(QThread::create(start, 0));
        std::unique_ptr<QThread> second(QThread::create(start, 1));
        first->start();
        second->start();
        ASSERT_TRUE(first->wait(20000) && second->wait(20000));
        SCOPED_TRACE(round);
        // Exactly one has to win and the other has to find it running. Two winners fail here, and
        // so does an Alone on either side.
        EXPECT_TRUE((results[0] == Claim::Claimed && results[1] == Claim::Running)
                    || (results[0] == Claim::Running && results[1] == Claim::Claimed))
            << static_cast<int>(results[0]) << " " << static_cast<int>(results[1]);
    }
}

TEST_F(SingleInstanceClaim, OnlyAPrivateFolderHoldsTheSocket)
{
    struct Case {
        const char* what;
        int mode; // -1: no folder
        Claim claim;
    };
    // A missing folder is created by the claim. An existing one that is open to others is refused,
    // and the start goes on as Alone.
    const Case cases[] = {
        {"private", 0700, Claim::Claimed},
        {"missing, made private", -1, Claim::Claimed},
        {"others may enter", 0755, Claim::Alone},
        {"others may write", 0733, Claim::Alone},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.file("f" + std::to_string(++number));
        // The umask can take bits away from the mode given to mkdir: 0733 under a umask of 022
        // would become 0711. The chmod sets the exact mode.
        if (c.mode >= 0) {
            ::mkdir(folder.c_str(), 0700);
            ::chmod(folder.c_str(), static_cast<mode_t>(c.mode));
        }
        SingleInstance instance(QString::fromStdString(folder + "/socket"));
        EXPECT_EQ(instance.claim({}), c.claim);
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // The claim must not change the mode of a folder it found, not even to make it private;
        // one it made itself has to be 0700. The mask removes the file type bits.
        EXPECT_EQ(info.st_mode & 0777, c.mode >= 0 ? static_cast<mode_t>(c.mode) : 0700u);
    }
}

TEST(SingleInstanceFront, TheWindowComesForwardWithTheInput)
{
    struct Case {
        const char* what;
        Qt::WindowStates state;
        bool shown;
        bool dialog; // a window-modal dialog is open over it
        Qt::WindowStates expected;
    };
    const Case cases[] = {
        {"behind another", Qt::WindowNoState, true, false, Qt::WindowNoState},
        {"minimised", Qt::WindowMinimized, true, false, Qt::WindowNoState},
        {"minimised from maximised",
         Qt::WindowMinimized | Qt::WindowMaximized,
         true,
         false,
         Qt::WindowMaximized},
        {"hidden", Qt::WindowNoState, false, false, Qt::WindowNoState},
        {"with a dialog over it", Qt::WindowMinimized, true, true, Qt::WindowNoState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(200, 100);
        window.setWindowState(c.state);
        window.setVisible(c.shown);
        // Declared after its parent, so it is destroyed first. In the other order the window would
        // delete a child that lives on the stack.
        QDialog dialog(&window);
        if (c.dialog) {
            dialog.setWindowModality(Qt::WindowModal);
            dialog.show();
        }
        // Another window takes the focus first, so that a later change of the active window is the
        // work of bringToFront.
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(waitUntil(2s, [&] { return QApplication::activeWindow() == &other; }));

        // Nothing is claimed here; bringToFront works without holding the name.
        SingleInstance instance({});
        instance.bringToFront(&window, {});
        // A window-modal dialog blocks input to its parent, so the dialog is the one that has to
        // become active.
        QWidget* const expectedActive = c.dialog ? static_cast<QWidget*>(&dialog) : &window;
        EXPECT_TRUE(waitUntil(2s, [&] { return QApplication::activeWindow() == expectedActive; }))
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                             : "none");
        EXPECT_TRUE(window.isVisible());
        // The active flag comes with the focus and is masked out. Only the minimised state may go:
        // minimised and maximised together must end as maximised.
        EXPECT_EQ(window.windowState() & ~Qt::WindowActive, c.expected);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Made before the application and destroyed after it, so it is in place for the whole run.
    const OwnHome home;
    // The platform is chosen when QApplication is constructed, so the default has to be set
    // before; a value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes GoogleTest's own options out of argv before QApplication reads the rest.
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
