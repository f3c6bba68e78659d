/*
 * Serves the portal's session calls over D-Bus and keeps the state they share. CreateSession opens
 * a session path and ties it to a component, and ListShortcuts and BindShortcuts look up that path
 * before they touch the component's entries. Results don't travel in the method replies: each
 * reply carries a request path, and answer() sends the Response signal there. Close drops the
 * session but leaves the entries, so a later session with the same token finds its keys again.
 */
#include "tests/system/FakeGlobalShortcutsPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QStringList>
#include <QTimer>

FakeGlobalShortcutsPortal::FakeGlobalShortcutsPortal(QString backend, QString taken, const QString& logPath)
    : m_backend(std::move(backend))
    , m_taken(std::move(taken))
    , m_log(logPath)
{
    // Qt D-Bus can marshal the pair and the list of pairs only once both are registered, so this
    // comes before any call is served.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<Shortcuts>();
    // The slot names the type by its alias.
    qRegisterMetaType<Shortcuts>("Shortcuts");
    if (!m_log.open(QIODevice::Append | QIODevice::Text))
        qFatal("cannot open the log");
}

void FakeGlobalShortcutsPortal::log(const QString& line)
{
    // The flush after each line lets another process read a call's line while this one still runs.
    m_log.write(line.toUtf8() + '\n');
    m_log.flush();
}

namespace {

QString describe(const FakeGlobalShortcutsPortal::Shortcuts& shortcuts)
{
    QStringList fields;
    for (const auto& [id, details] : shortcuts) {
        fields << QStringLiteral("%1[%2|%3]")
                      .arg(id,
                           details.value(QStringLiteral("description")).toString(),
                           details.value(QStringLiteral("preferred_trigger")).toString());
    }
    return fields.join(QLatin1Char(' '));
}

// kglobalaccel's own text for a trigger: "LOGO+semicolon" is "Meta+;".
QString keyText(const QString& trigger)
{
    // "CTRL+ALT+a" becomes "Ctrl+Alt+A". A longer part with no case here, such as "F5", stays as
    // it is, and an empty trigger gives an empty text.
    QStringList parts = trigger.split(QLatin1Char('+'));
    for (QString& part : parts) {
        if (part == QLatin1String("LOGO"))
            part = QStringLiteral("Meta");
        else if (part == QLatin1String("CTRL"))
            part = QStringLiteral("Ctrl");
        else if (part == QLatin1String("ALT"))
            part = QStringLiteral("Alt");
        else if (part == QLatin1String("SHIFT"))
            part = QStringLiteral("Shift");
        else if (part == QLatin1String("semicolon"))
            part = QStringLiteral(";");
        else if (part.size() == 1)
            part = part.toUpper();
    }
    return parts.join(QLatin1Char('+'));
}

} // namespace

QDBusObjectPath FakeGlobalShortcutsPortal::answer(const QVariantMap& options, uint response,
                                                  const QVariantMap& results)
{
    // The request path is built from the caller's unique bus name: ":1.42" loses its colon and
    // becomes "1_42", since an object path element can't hold a dot. The caller can thus work out
    // the path from its own name and handle_token, and subscribe before it calls.
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    // Captures copies, because the delayed call runs after answer() and its arguments are gone.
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

void FakeGlobalShortcutsPortal::registerNew(const QString& component, const Shortcuts& shortcuts)
{
    // The lookup creates the component even when the list is empty, and activeKey() then returns
    // an empty string for it instead of nullopt.
    QList<Entry>& entries = m_components[component];
    for (const auto& [id, details] : shortcuts) {
        // The search also sees entries appended earlier in this loop, so of two shortcuts with the
        // same id in one call the first wins.
        const bool known = std::any_of(
            entries.begin(), entries.end(), [&id](const Entry& entry) { return entry.id == id; });
        if (known)
            continue;
        const QString trigger = details.value(QStringLiteral("preferred_trigger")).toString();
        // The taken trigger is compared in the portal's spelling, before keyText(): with
        // "LOGO+semicolon" taken, asked is "Meta+;" and active is empty.
        entries.append({id,
                        details.value(QStringLiteral("description")).toString(),
                        keyText(trigger),
                        trigger == m_taken ? QString() : keyText(trigger)});
    }
}

QVariantMap FakeGlobalShortcutsPortal::described(const QString& component, bool fresh) const
{
    Shortcuts shortcuts;
    for (const Entry& entry : m_components.value(component)) {
        // Only the registering session under kde527 gets the asked text. For a taken
        // "LOGO+semicolon" it reads "Meta+;", while a later session of the same component reads an
        // empty string.
        const bool asked = fresh && m_backend == QLatin1String("kde527");
        shortcuts.append({entry.id,
                          {{QStringLiteral("description"), entry.description},
                           {QStringLiteral("trigger_description"), asked ? entry.asked : entry.active}}});
    }
    return {{QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}};
}

std::optional<QString> FakeGlobalShortcutsPortal::activeKey(const QString& component, const QString& id) const
{
    if (!m_components.contains(component))
        return std::nullopt;
    for (const Entry& entry : m_components.value(component)) {
        if (entry.id == id)
            return entry.active;
    }
    return QString();
}

QDBusObjectPath FakeGlobalShortcutsPortal::CreateSession(const QVariantMap& options)
{
    const QString token = options.value(QStringLiteral("session_handle_token")).toString();
    const QVariant given = options.value(QStringLiteral("shortcuts"));
    // A list nested in a variant arrives as an undecoded QDBusArgument and is unpacked here. If
    // the option is absent or of another type, the list stays empty.
    Shortcuts shortcuts;
    if (given.userType() == qMetaTypeId<QDBusArgument>())
        given.value<QDBusArgument>() >> shortcuts;
    log(QStringLiteral("CreateSession token=%1 %2").arg(token, describe(shortcuts)).trimmed());
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString session
        = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(sender, token);
    if (token.isEmpty() || !options.contains(QStringLiteral("handle_token"))) {
        log(QStringLiteral("error missing token"));
        return answer(options, 2, {});
    }
    if (m_sessions.contains(session)) {
        log(QStringLiteral("error session open already"));
        // Once the error reply is sent, Qt D-Bus ignores the returned path. No Response follows,
        // and m_requests doesn't advance.
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("session exists"));
        return {};
    }
    const QString component = token;
    m_sessions.insert(session, component);
    // The same object serves every session path, so Close() has to tell them apart by the path of
    // the message.
    QDBusConnection::sessionBus().registerObject(
        session, QStringLiteral("org.freedesktop.portal.Session"), this, QDBusConnection::ExportAllSlots);
    // A component that is already known is left alone and its session isn't marked fresh, so it
    // lists the active keys.
    if (m_backend == QLatin1String("kde527") && !shortcuts.isEmpty() && !m_components.contains(component)) {
        registerNew(component, shortcuts);
        m_fresh.insert(session);
    }
    return answer(options, 0, {{QStringLiteral("session_handle"), session}});
}

QDBusObjectPath FakeGlobalShortcutsPortal::ListShortcuts(const QDBusObjectPath& session,
                                                         const QVariantMap& options)
{
    log(QStringLiteral("ListShortcuts"));
    if (!m_sessions.contains(session.path())) {
        log(QStringLiteral("error unknown session %1").arg(session.path()));
        return answer(options, 2, {});
    }
    return answer(options, 0, described(m_sessions.value(session.path()), m_fresh.contains(session.path())));
}

QDBusObjectPath FakeGlobalShortcutsPortal::BindShortcuts(const QDBusObjectPath& session,
                                                         const Shortcuts& shortcuts,
                                                         const QString& /*parentWindow*/,
                                                         const QVariantMap& options)
{
    log(QStringLiteral("BindShortcuts %1").arg(describe(shortcuts)));
    if (!m_sessions.contains(session.path())) {
        log(QStringLiteral("error unknown session %1").arg(session.path()));
        return answer(options, 2, {});
    }
    // The call succeeds with no "shortcuts" entry in its results, and nothing is registered.
    if (m_backend != QLatin1String("bind"))
        return answer(options, 0, {});
    const QString component = m_sessions.value(session.path());
    registerNew(component, shortcuts);
    return answer(options, 0, described(component, false));
}

void FakeGlobalShortcutsPortal::TestPress(const QString& id)
{
    // Also an id the session does not hold: the program must look at it.
    for (auto session = m_sessions.begin(); session != m_sessions.end(); ++session) {
        QDBusMessage signal
            = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                         QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                         QStringLiteral("Activated"));
        // The stream operator takes variants, hence the wrapped object path, and qulonglong gives
        // the timestamp D-Bus's unsigned 64-bit type.
        signal << QVariant::fromValue(QDBusObjectPath(session.key())) << id << qulonglong(1234)
               << QVariantMap{{QStringLiteral("activation_token"), QStringLiteral("token-of-the-press")}};
        QDBusConnection::sessionBus().send(signal);
    }
}

void FakeGlobalShortcutsPortal::Close()
{
    // The path the call was made on is the session's key in m_sessions and m_fresh.
    const QString session = message().path();
    log(QStringLiteral("Close"));
    m_sessions.remove(session);
    m_fresh.remove(session);
    QDBusConnection::sessionBus().unregisterObject(session);
}
