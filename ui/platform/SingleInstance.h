#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <sys/types.h>

class KWinActivation;
class QLocalServer;
class QLocalSocket;
class QWidget;

// One window per user and display. The running copy listens on a local
// socket named after both; a later start asks it to come to the front and
// ends, before it reads any file. A socket left by a copy that was killed is
// taken over by the next start.
class SingleInstance : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    enum class Claim {
        Claimed, // this copy answers from now on
        Running, // a running copy answered and comes to the front
        Alone,   // the name could not be had; this copy runs on its own
    };

    // The socket at path; empty for none (then claim() says Alone).
    explicit SingleInstance(QString path, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of this user and display: in $XDG_RUNTIME_DIR, else in a
    // private folder in the temporary folder; empty when neither fits.
    static QString defaultPath();

    // "nikoriba-UID-DISPLAY", the display being the Wayland one where the
    // session has one, else the X one without its screen, made fit for a
    // file name.
    static QString socketName(uid_t uid, const QString& waylandDisplay, const QString& x11Display);

    // Asks a running copy to come to the front, passing on the Wayland
    // activation token and the X startup id this start was given; else
    // takes the name. Creates at most the private folder, the socket and
    // its lock beside it.
    Claim claim(const QByteArray& activationToken, const QByteArray& startupId = {});

    // Stops answering, before the window goes away: a start from then on
    // opens a window of its own.
    void close();

    // Shows the window (out of its minimised state), raises it and gives it
    // the input; a modal dialog open over it stays in front and gets it.
    // Under KWin on Wayland KWin is asked to do so as well, as a start
    // without a token would leave a minimised window where it is.
    // On X11 the input is asked for once Qt knows the server's time: Qt's
    // own is that of the last event it saw, older than the start that asks,
    // and the X server and window managers refuse a request that old. The
    // start's X startup id goes on the window, and its startup ends; on
    // sway, sway is told to focus the window.
    void bringToFront(QWidget* window, const QByteArray& activationToken, const QByteArray& startupId = {});

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // How long a start waits for a running copy to answer.
    static constexpr int AnswerTimeoutMs = 3000;

signals:
    void activationRequested(const QByteArray& activationToken, const QByteArray& startupId);

private:
    enum class Reply { Answered, NoServer, Silent };

    Reply ask(const QByteArray& request) const;
    Claim takeName(const QByteArray& request);
    void acceptClients();
    void readRequest(QLocalSocket* client);
    bool askServerTime(QWidget* window);
    void activate();
    static void setStartupId(QWidget* window, const QByteArray& startupId);

    QString m_path;
    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_front; // to be given the input
    KWinActivation* m_kwin = nullptr;
    QByteArray m_startupId; // its start's, to be ended
    std::uint32_t m_timeAtom = 0;
    bool m_filtering = false;
};
