/*
 * Gets one global shortcut from the desktop portal over D-Bus. open() ends the former session,
 * registers the program once and starts a chain in which each answer sends the next request:
 * CreateSession, ListShortcuts and, where the session does not hold the shortcut and binding is
 * allowed, BindShortcuts. The chain ends in bound(), with an empty text for no key, or in
 * failed(). Key presses then arrive as the portal's Activated signal. m_session is the path of the
 * open session and empty when there is none.
 */
#include "ui/platform/GlobalShortcutPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <algorithm>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint kResponseCancelled = 1;

// Takes the handle as an object path or as a plain string; a missing one gives an empty text,
// which createSession treats as a failure.
QString pathOf(const QVariant& handle)
{
    return handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                               : handle.toString();
}

} // namespace

GlobalShortcutPortal::GlobalShortcutPortal(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_request(m_bus)
{
    // QtDBus can neither send nor read these types before they are registered, so this comes ahead
    // of the first request.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<Shortcuts>();
}

GlobalShortcutPortal::~GlobalShortcutPortal()
{
    m_request.cancel();
    closeSession();
}

GlobalShortcutPortal::Shortcuts GlobalShortcutPortal::ours() const
{
    // The trigger is only a wish: the key the desktop really gave is read from trigger_description
    // in its answer.
    return {{QString::fromLatin1(ShortcutId),
             {{QStringLiteral("description"), QStringLiteral("ニコリバを呼び出す")},
              {QStringLiteral("preferred_trigger"), m_trigger}}}};
}

void GlobalShortcutPortal::open(const QString& trigger, bool bind)
{
    m_request.cancel();
    // A session's shortcuts are those it was made with: a new key, a new
    // session under the same token.
    closeSession();
    m_trigger = trigger;
    m_bind = bind;
    if (!m_bus.isConnected()) {
        fail(QStringLiteral("セッションバスに接続できません。"));
        return;
    }
    registerApp();
    createSession();
}

// Portals from 1.19 on know a program outside a sandbox only by the id it
// registers, before its first other call on the connection; GNOME binds
// shortcuts for programs it knows. Older portals have no registry, and a
// connection that called before keeps the empty id: both are no failure.
void GlobalShortcutPortal::registerApp()
{
    // The flag is set before the call, so registering is tried once per object whether it works or
    // not, however often open() runs.
    if (std::exchange(m_registered, true))
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    call << QString::fromLatin1(AppId) << QVariantMap();
    // Waits up to two seconds so that the registration is dealt with before CreateSession goes
    // out. The reply is not looked at.
    m_bus.call(call, QDBus::Block, 2000);
}

void GlobalShortcutPortal::createSession()
{
    // The shortcut is offered along with the session already; listShortcuts then finds out whether
    // the desktop took it this way or bindShortcuts has to ask for it.
    request(
        QStringLiteral("CreateSession"),
        {},
        {{QStringLiteral("session_handle_token"), QString::fromLatin1(SessionToken)},
         {QStringLiteral("shortcuts"), QVariant::fromValue(ours())}},
        [this](const QVariantMap& results) {
            m_session = pathOf(results.value(QStringLiteral("session_handle")));
            if (m_session.isEmpty()) {
                fail(QStringLiteral("ポータルがセッションを作りませんでした。"));
                return;
            }
            // Closed comes from the session's own path. Activated comes from the portal's common
            // path and names its session as an argument, so onActivated has to compare it.
            // closeSession undoes both connections with the same arguments.
            m_bus.connect(
                kService, m_session, kSession, QStringLiteral("Closed"), this, SLOT(onClosed(QVariantMap)));
            m_bus.connect(kService,
                          kPath,
                          kGlobalShortcuts,
                          QStringLiteral("Activated"),
                          this,
                          SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
            listShortcuts();
        });
}

// Which of the two ways the desktop took the shortcut is told by what the
// session holds, not by the interface's version: Plasma 5.27 and 6 both
// say 1.
void GlobalShortcutPortal::listShortcuts()
{
    request(QStringLiteral("ListShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session))},
            {},
            [this](const QVariantMap& results) {
                // An empty text and no value differ here: a shortcut the session holds without a
                // key ends the chain with an empty text, while one it does not hold goes on to the
                // binding.
                if (const auto trigger = triggerIn(results)) {
                    finish(*trigger);
                    return;
                }
                // Binding may bring up a dialog of the desktop, so without m_bind the answer is
                // simply no key.
                if (m_bind)
                    bindShortcuts();
                else
                    finish(QString());
            });
}

void GlobalShortcutPortal::bindShortcuts()
{
    // The empty string is the parent window's identifier: a dialog of the desktop belongs to no
    // window.
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(ours()), QString()},
            {},
            [this](const QVariantMap& results) { finish(triggerIn(results).value_or(QString())); });
}

// Plasma 5.27 describes the key it was asked for also when kglobalaccel
// refused it as taken, leaving the shortcut with none. Where kglobalaccel
// knows our component, its active key is the answer.
void GlobalShortcutPortal::finish(const QString& description)
{
    const QString kGlobalAccel = QStringLiteral("org.kde.kglobalaccel");
    // The component may be known under either name; the first one that kglobalaccel knows decides.
    // Where it knows neither, or does not run, the portal's description stands.
    for (const QString& component : {QString::fromLatin1(SessionToken), QString::fromLatin1(AppId)}) {
        QDBusMessage known = QDBusMessage::createMethodCall(kGlobalAccel,
                                                            QStringLiteral("/kglobalaccel"),
                                                            QStringLiteral("org.kde.KGlobalAccel"),
                                                            QStringLiteral("getComponent"));
        known << component;
        if (m_bus.call(known, QDBus::Block, 2000).type() != QDBusMessage::ReplyMessage)
            continue;
        QDBusMessage active = QDBusMessage::createMethodCall(kGlobalAccel,
                                                             QStringLiteral("/kglobalaccel"),
                                                             QStringLiteral("org.kde.KGlobalAccel"),
                                                             QStringLiteral("shortcut"));
        // An action is named by four strings: component, action and the display names of both,
        // which are left empty here.
        active << QStringList{component, QString::fromLatin1(ShortcutId), QString(), QString()};
        // A list of only zeros means no key, and so does an empty list, for which all_of is true.
        // One other number in the list, or a call that failed, leaves the portal's description as
        // the answer.
        const QDBusReply<QList<int>> keys = m_bus.call(active, QDBus::Block, 2000);
        // kglobalaccel lists a key refused as 0.
        if (keys.isValid() && std::ranges::all_of(keys.value(), [](int key) { return key == 0; })) {
            emit bound(QString());
            return;
        }
        // The component is found, so the other name is not asked for.
        break;
    }
    emit bound(description);
}

std::optional<QString> GlobalShortcutPortal::triggerIn(const QVariantMap& results)
{
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    Shortcuts shortcuts;
    // A nested value straight off the bus is still an unread QDBusArgument and has to be unpacked;
    // otherwise it is taken as the finished list. Results without the entry give an empty list and
    // so no value.
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        value.value<QDBusArgument>() >> shortcuts;
    else
        shortcuts = value.value<Shortcuts>();
    for (const Shortcut& shortcut : shortcuts) {
        if (shortcut.first == QLatin1String(ShortcutId))
            return shortcut.second.value(QStringLiteral("trigger_description")).toString();
    }
    return std::nullopt;
}

void GlobalShortcutPortal::request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                   Answered answered)
{
    // Only response 0 runs answered and lets the chain go on; 1 and the other numbers end it in
    // failed(). The second callback is for a call that brought an error instead of a response, and
    // names the method that did.
    m_request.call(
        kGlobalShortcuts,
        method,
        std::move(arguments),
        std::move(options),
        [this, answered = std::move(answered)](uint response, const QVariantMap& results) {
            if (response == 0)
                answered(results);
            else if (response == kResponseCancelled)
                fail(QStringLiteral("ショートカットの登録は取り消されました。"));
            else
                fail(QStringLiteral("デスクトップのポータルが応答 %1 でショートカットを断りました。")
                         .arg(response));
        },
        [this, method](const QString& error) {
            fail(QStringLiteral("デスクトップのポータルがショートカットを受け付けませんでした（%1: %2）。")
                     .arg(method, error));
        });
}

void GlobalShortcutPortal::onActivated(const QDBusObjectPath& session, const QString& id,
                                       qulonglong /*timestamp*/, const QVariantMap& options)
{
    // The signal can tell of another session or shortcut, and one sent for an earlier session may
    // still arrive after a new open().
    if (session.path() != m_session || id != QLatin1String(ShortcutId))
        return;
    // Under Wayland a window needs this token to come to the front. It is empty when the desktop
    // sends none.
    emit activated(options.value(QStringLiteral("activation_token")).toString().toUtf8());
}

void GlobalShortcutPortal::onClosed(const QVariantMap& /*details*/)
{
    // The portal has ended the session itself, so no Close is sent to it. The path is cleared
    // before failed() goes out, so a receiver that calls open() again finds no old session.
    closeSession(false);
    fail(QStringLiteral("ショートカットのセッションをデスクトップが閉じました。"));
}

void GlobalShortcutPortal::closeSession(bool tellPortal)
{
    if (m_session.isEmpty())
        return;
    // Disconnecting and Close both need the session's path, which is why it is cleared last.
    m_bus.disconnect(
        kService, m_session, kSession, QStringLiteral("Closed"), this, SLOT(onClosed(QVariantMap)));
    m_bus.disconnect(kService,
                     kPath,
                     kGlobalShortcuts,
                     QStringLiteral("Activated"),
                     this,
                     SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // The message is sent without waiting for a reply, so neither open() nor the destructor is
    // held up by the portal.
    if (tellPortal)
        m_bus.send(QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")));
    m_session.clear();
}

void GlobalShortcutPortal::fail(const QString& why)
{
    // Only reports: a session made before the failure stays in m_session until the next open() or
    // the destructor closes it.
    emit failed(why);
}
