/*
 * Plays the portal's side of a remote desktop conversation and logs it for the tests to compare.
 * CreateSession records a session path, SelectDevices and Start accept only recorded ones, and a
 * Start that succeeds adds the session to m_started, without which key events are refused. These
 * three return a request path through answer(), which sends the outcome as a separate signal; key
 * events get no such signal. Session calls are logged before they are checked, so refused ones
 * show too.
 */
#include "tests/system/FakeRemoteDesktopPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QTimer>

FakeRemoteDesktopPortal::FakeRemoteDesktopPortal(uint version, uint startResponse, QString token,
                                                 int failKeysym, const QString& logPath)
    : m_version(version)
    , m_startResponse(startResponse)
    , m_token(std::move(token))
    , m_failKeysym(failKeysym)
    , m_log(logPath)
{
    if (!m_log.open(QIODevice::Append | QIODevice::Text))
        qFatal("cannot open the log");
}

void FakeRemoteDesktopPortal::log(const QString& line)
{
    // Flushed at once, because the log is read by another process while this one runs.
    m_log.write(line.toUtf8() + '\n');
    m_log.flush();
}

namespace {

// The options in name order, each as name=value, the value's D-Bus type
// after a colon: "persist_mode=2:u".
QString describe(const QVariantMap& options)
{
    QStringList fields;
    // QVariantMap iterates in key order, so a line does not depend on the order in which the
    // caller set its options.
    for (auto option = options.begin(); option != options.end(); ++option) {
        if (option.key() == QLatin1String("handle_token")
            || option.key() == QLatin1String("session_handle_token"))
            continue; // new each call; checked through the request path
        const char* type = option.value().typeName();
        const QString signature = option.value().userType() == QMetaType::UInt ? QStringLiteral("u")
                                  : option.value().userType() == QMetaType::QString
                                      ? QStringLiteral("s")
                                      : QString::fromLatin1(type);
        fields << QStringLiteral("%1=%2:%3").arg(option.key(), option.value().toString(), signature);
    }
    return fields.join(QLatin1Char(' '));
}

} // namespace

// As the portal does: the request object's path is made of the caller's
// unique name and its handle token, and the answer comes as a signal.
QDBusObjectPath FakeRemoteDesktopPortal::answer(const QVariantMap& options, uint response,
                                                const QVariantMap& results)
{
    // A caller :1.42 with token t gets a path ending in request/1_42/t: mid(1) drops the colon,
    // and an object path may not contain dots.
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    // Captured by value, since the timer runs this after answer() has returned. In a first
    // CreateSession, SelectDevices and Start, requests 1 and 3 are answered 10 ms later and
    // request 2 at once, so one session start meets both orders.
    const auto respond = [path, response, results] {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        QDBusConnection::sessionBus().send(signal);
    };
    // Every other answer comes before the method's reply, as a portal's may.
    if (++m_requests % 2 == 0)
        respond();
    else
        QTimer::singleShot(10, this, respond);
    return QDBusObjectPath(path);
}

// On false the error reply has already gone out, so the caller must return at once; its empty path
// is not sent.
bool FakeRemoteDesktopPortal::knownSession(const QDBusObjectPath& session)
{
    if (m_created.contains(session.path()))
        return true;
    log(QStringLiteral("error unknown session %1").arg(session.path()));
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("unknown session"));
    return false;
}

QDBusObjectPath FakeRemoteDesktopPortal::CreateSession(const QVariantMap& options)
{
    log(QStringLiteral("CreateSession %1").arg(describe(options)).trimmed());
    // Only logged: the call goes on, and the extra line shows in the log.
    if (!options.contains(QStringLiteral("handle_token"))
        || !options.contains(QStringLiteral("session_handle_token")))
        log(QStringLiteral("error missing token"));
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString session
        = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
              .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
    // Recorded before answer(), which may send the path to the caller before this method returns.
    m_created.insert(session);
    return answer(options, 0, {{QStringLiteral("session_handle"), session}});
}

QDBusObjectPath FakeRemoteDesktopPortal::SelectDevices(const QDBusObjectPath& session,
                                                       const QVariantMap& options)
{
    log(QStringLiteral("SelectDevices %1").arg(describe(options)).trimmed());
    if (!knownSession(session))
        return {};
    return answer(options, 0, {});
}

QDBusObjectPath FakeRemoteDesktopPortal::Start(const QDBusObjectPath& session, const QString& parentWindow,
                                               const QVariantMap& options)
{
    log(QStringLiteral("Start parent_window=%1 %2").arg(parentWindow, describe(options)).trimmed());
    if (!knownSession(session))
        return {};
    QVariantMap results;
    // Any other response leaves the session out of m_started, so keys sent after it are refused
    // too.
    if (m_startResponse == 0) {
        m_started.insert(session.path());
        results.insert(QStringLiteral("devices"), uint(1));
        if (m_version >= 2)
            results.insert(QStringLiteral("restore_token"), m_token);
    }
    return answer(options, m_startResponse, results);
}

void FakeRemoteDesktopPortal::NotifyKeyboardKeysym(const QDBusObjectPath& session, const QVariantMap& options,
                                                   int keysym, uint state)
{
    if (!m_started.contains(session.path())) {
        log(QStringLiteral("error key in a session not started"));
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("session not started"));
        return;
    }
    // Only presses fail, so a caller can still release what it holds. With 0x76 as the failing
    // key, "0x76 1" is logged with "failed" and "0x76 0" without.
    const bool fails = keysym == m_failKeysym && state == 1;
    QStringList fields{QStringLiteral("NotifyKeyboardKeysym"),
                       QStringLiteral("0x") + QString::number(keysym, 16),
                       QString::number(state),
                       describe(options)};
    if (fails)
        fields << QStringLiteral("failed");
    // Empty options leave an empty field, which would add a stray space to the line.
    fields.removeAll(QString());
    log(fields.join(QLatin1Char(' ')));
    if (fails)
        sendErrorReply(QDBusError::Failed, QStringLiteral("the device is gone"));
}
