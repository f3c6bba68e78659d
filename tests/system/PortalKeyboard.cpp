// The keyboard of the real-desktop tests: a session of the desktop's own
// RemoteDesktop portal, typing what it is told. It prints "ready" once the
// session has started (else why not, and ends), then reads one chord a line
// from standard input, keysyms in hexadecimal pressed in order and released
// in reverse, and answers each with "ok" or the error.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// The service, object path and interface used for each portal call below. Request paths are built
// from kPath as well.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

// Waits for a request's Response signal.
class Answer : public QObject
{
    Q_OBJECT

public:
    // Preset to a nonzero value, so a wait that ends by the timer instead of the signal counts as
    // a failure and shows up as "answered 99".
    uint response = 99;
    QVariantMap results;
    QEventLoop loop;

public slots:
    // Runs inside loop.exec() of the waiting request(), so both values are stored before that wait
    // returns.
    void responded(uint code, const QVariantMap& values)
    {
        response = code;
        results = values;
        loop.quit();
    }
};

// Raised before each use, so the requests carry the tokens keyboard1, keyboard2 and so on, and no
// two of them share a response path.
int serial = 0;

// Calls a request method and waits up to 20 s for its answer.
bool request(const QString& method, QList<QVariant> arguments, QVariantMap& results, QString& why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = QStringLiteral("keyboard%1").arg(++serial);
    // The portal builds a request's path from the caller's unique name without its colon and with
    // dots as underscores: ":1.42" becomes "1_42". The first request of that caller is then
    // /org/freedesktop/portal/desktop/request/1_42/keyboard1.
    QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token);
    Answer answer;
    // Subscribed before the call is made, because the Response may be sent as soon as the portal
    // has the request and would be missed by a later subscription.
    bus.connect(kService,
                path,
                QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"),
                &answer,
                SLOT(responded(uint, QVariantMap)));
    // The options map has to be the last argument a caller passes. It is taken off, given the
    // token that leads to the path above, and put back in the same place.
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, method);
    call.setArguments(arguments);
    // This reply only acknowledges the request; the outcome comes in the Response signal. The two
    // waits have separate limits of 20 s.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 20000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        why = method + QStringLiteral(": ") + reply.errorMessage();
        return false;
    }
    // The loop is the timer's context object, so a timer still pending when answer is destroyed
    // does not fire.
    QTimer::singleShot(20000, &answer.loop, &QEventLoop::quit);
    answer.loop.exec();
    if (answer.response != 0) {
        why = method + QStringLiteral(" answered %1").arg(answer.response);
        return false;
    }
    // Reached on success only: after a failure the caller's map is unchanged and why holds the
    // reason.
    results = answer.results;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QVariantMap results;
    QString why;
    if (!request(QStringLiteral("CreateSession"),
                 {QVariantMap{{QStringLiteral("session_handle_token"), QStringLiteral("keyboard")}}},
                 results,
                 why)) {
        std::cout << "not ready: " << why.toStdString() << std::endl;
        return 1;
    }
    // Taken out before the next request overwrites results. The handle arrives as a string, but
    // the later calls pass it as an object path.
    const QDBusObjectPath session(results.value(QStringLiteral("session_handle")).toString());
    // The value is unsigned because D-Bus tells signed from unsigned integers. The || skips Start
    // when SelectDevices fails, so why keeps the first error.
    if (!request(
            QStringLiteral("SelectDevices"),
            {QVariant::fromValue(session), QVariantMap{{QStringLiteral("types"), QVariant::fromValue(1u)}}},
            results,
            why)
        || !request(QStringLiteral("Start"),
                    {QVariant::fromValue(session), QString(), QVariantMap()},
                    results,
                    why)) {
        std::cout << "not ready: " << why.toStdString() << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;

    // Sends one press or release and waits up to 5 s for the reply; an empty string means success.
    auto send = [&session](int keysym, bool pressed) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, kPath, kRemoteDesktop, QStringLiteral("NotifyKeyboardKeysym"));
        call << QVariant::fromValue(session) << QVariantMap() << keysym << uint(pressed ? 1 : 0);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string buffer;
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char block[256];
        const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
        // Zero is the end of input and a negative value a read error; both end the program.
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        buffer.append(block, static_cast<std::size_t>(n));
        // A read may bring part of a line or several lines. After "ffe3 76\nff" the first chord is
        // played and "ff" stays in the buffer until its newline comes.
        for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            const QStringList keys
                = QString::fromStdString(buffer.substr(0, end)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            buffer.erase(0, end + 1);
            QString error;
            for (const QString& key : keys)
                error += send(key.toInt(nullptr, 16), true);
            // Releases go out even when a press failed, so that no key is left down. Their errors
            // are appended to those of the presses, which keeps it to one answer a line.
            for (auto key = keys.rbegin(); key != keys.rend(); ++key)
                error += send(key->toInt(nullptr, 16), false);
            std::cout << (error.isEmpty() ? std::string("ok") : error.toStdString()) << std::endl;
        }
    });
    return QCoreApplication::exec();
}

#include "PortalKeyboard.moc"
