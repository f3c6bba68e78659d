/*
 * Runs one portal method call and hands its outcome to one of two callbacks. call() subscribes to
 * the request path it predicts, stores the callbacks and sends the message; onResponse() then
 * delivers the result, or the reply handler reports a failure. Both clear the stored callbacks
 * before running one, so a set m_answered means a call is still under way.
 */
#include "ui/platform/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <atomic>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Request tokens must differ across the connection, whoever asks.
QString newToken()
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("nikoriba_rq%1").arg(++counter);
}

} // namespace

PortalRequest::PortalRequest(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

PortalRequest::~PortalRequest()
{
    unwatch();
}

void PortalRequest::call(const QString& interface, const QString& method, QList<QVariant> arguments,
                         QVariantMap options, Answered answered, Failed failed)
{
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // The bus name loses its colon and its dots become underscores: ":1.42" gives "1_42", and with
    // the first token the path ends in "/request/1_42/nikoriba_rq1".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    watch(QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token));
    m_answered = std::move(answered);
    m_failed = std::move(failed);

    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    arguments.append(options);
    message.setArguments(arguments);
    // The user may take long over a dialog: that wait is on the Response
    // signal, not on this reply.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    // Each call captures its own serial, so a late reply cannot touch the callbacks of a newer
    // call.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, serial = ++m_serial](auto* pending) {
        pending->deleteLater();
        // The answer may come before the reply, and the next call be under
        // way: this reply then has nothing left to do.
        if (serial != m_serial || !m_answered)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *pending;
        if (reply.isError()) {
            // Taken out first, since cancel() empties m_failed.
            const Failed toldOf = std::move(m_failed);
            cancel();
            toldOf(reply.error().message().isEmpty() ? reply.error().name() : reply.error().message());
            return;
        }
        if (reply.value().path() != m_path)
            watch(reply.value().path());
    });
}

void PortalRequest::cancel()
{
    unwatch();
    m_answered = nullptr;
    m_failed = nullptr;
}

void PortalRequest::onResponse(uint response, const QVariantMap& results)
{
    if (!m_answered)
        return;
    const Answered answered = std::move(m_answered);
    // Clearing comes before the callback, which may start the next call() at once; clearing
    // afterwards would wipe that call's path and callbacks.
    cancel();
    answered(response, results);
}

void PortalRequest::watch(const QString& path)
{
    // Drops the earlier subscription, so m_path is the one path watched.
    unwatch();
    m_path = path;
    m_bus.connect(
        kService, m_path, kRequest, QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::unwatch()
{
    if (m_path.isEmpty())
        return;
    m_bus.disconnect(
        kService, m_path, kRequest, QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    m_path.clear();
}
