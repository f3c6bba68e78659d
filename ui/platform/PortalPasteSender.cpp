#include "ui/platform/PortalPasteSender.h"

#include "core/io/FileError.h"
#include "core/state/PortalToken.h"
#include "ui/platform/PasteLog.h"
#include "ui/platform/PortalSignals.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint kKeyboard = 1;
constexpr uint kPersistUntilRevoked = 2;
constexpr uint kResponseCancelled = 1;
constexpr uint kResponseRefused = 2;

// X11 keysyms, as NotifyKeyboardKeysym takes them. The v is the lower-case one: Shift goes out as
// a key of its own.
constexpr int kControlL = 0xffe3;
constexpr int kShiftL = 0xffe1;
constexpr int kV = 0x0076;
constexpr int kInsert = 0xff63;

// Our window goes away before the key is sent; a compositor takes a few
// frames to hand the focus on.
constexpr int kFocusPollMs = 20;
constexpr int kFocusWaitMs = 1000;
// A Start answered this late had a person answer a dialog. GNOME hands the
// focus back from the dialog to the user's window only after it answered:
// a key sent at once went to no window one time in three. No client can
// see another's focus on Wayland, so the key waits a while, within a bound.
constexpr qint64 kAskedMs = 150;
constexpr qint64 kAfterDialogMs = 300;
constexpr qint64 kAfterDialogWaitMs = 500;

bool ourWindowHasFocus()
{
    // Either sign of focus holds the keys back, since they go to whatever window has it.
    return QGuiApplication::focusWindow() != nullptr
           || QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Session handle tokens must differ across the connection; several senders
// may share one.
QString newToken()
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("nikoriba%1").arg(++counter);
}

// Modifiers come first: the keys are pressed in this order and released in the reverse one.
std::vector<int> keysOf(PasteKey key)
{
    switch (key) {
    case PasteKey::CtrlV:
        return {kControlL, kV};
    case PasteKey::CtrlShiftV:
        return {kControlL, kShiftL, kV};
    case PasteKey::ShiftInsert:
        return {kShiftL, kInsert};
    }
    return {};
}

QString stillFocused()
{
    return QStringLiteral("ニコリバのウィンドウからフォーカスが移らなかったため、貼り付けませんでした。");
}

} // namespace

PortalPasteSender::PortalPasteSender()
    : PortalPasteSender(QDBusConnection::sessionBus(), PortalToken::DefaultPath())
{
}

PortalPasteSender::PortalPasteSender(QDBusConnection bus, std::string tokenPath)
    : m_bus(std::move(bus))
    , m_tokenPath(std::move(tokenPath))
    , m_signals(std::make_unique<PortalSignals>())
    , m_request(m_bus)
{
    QObject::connect(m_signals.get(), &PortalSignals::sessionClosed, m_signals.get(), [this] {
        m_session.clear();
        refuse(QStringLiteral("リモート操作のセッションが終了しました。"));
    });
}

PortalPasteSender::~PortalPasteSender()
{
    m_request.cancel();
    if (!m_session.isEmpty()) {
        m_bus.disconnect(kService,
                         m_session,
                         kSession,
                         QStringLiteral("Closed"),
                         m_signals.get(),
                         SLOT(closed(QVariantMap)));
        // Ends the desktop's "being controlled" indicator with us.
        m_bus.send(QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")));
    }
}

void PortalPasteSender::rememberTarget() {}

QString PortalPasteSender::targetClass() const
{
    return {};
}

// When the focus is already away and the portal has refused, the whole path down to finish runs
// inside this call, and done with it.
void PortalPasteSender::paste(PasteKey key, std::function<void(const QString& failure)> done)
{
    m_queue.push_back({key, std::move(done)});
    if (!m_working)
        next();
}

// One paste at a time, so that two pastes' keys never interleave.
void PortalPasteSender::next()
{
    if (m_working || m_queue.empty())
        return;
    m_working = true;
    waitForFocus(0, kFocusWaitMs);
}

// Until our window has lost the focus and has been without it for
// settleMs; within limitMs, after which the key goes where the focus is,
// unless that is still with us.
void PortalPasteSender::waitForFocus(qint64 settleMs, qint64 limitMs)
{
    m_focusWait.start();
    m_settleMs = settleMs;
    m_focusLimitMs = limitMs;
    m_unfocused.invalidate();
    pollFocus();
}

void PortalPasteSender::pollFocus()
{
    const bool ours = ourWindowHasFocus();
    if (ours)
        m_unfocused.invalidate();
    else if (!m_unfocused.isValid())
        m_unfocused.start();
    if (!ours && (m_unfocused.elapsed() >= m_settleMs || m_focusWait.elapsed() >= m_focusLimitMs)) {
        withSession();
        return;
    }
    if (ours && m_focusWait.elapsed() >= m_focusLimitMs) {
        qCInfo(pasteLog) << "not pasted: our window kept the focus";
        finish(stillFocused());
        return;
    }
    QTimer::singleShot(kFocusPollMs, m_signals.get(), [this] { pollFocus(); });
}

void PortalPasteSender::withSession()
{
    switch (m_state) {
    case State::Ready:
        sendKeys();
        break;
    case State::Refused:
        finish(m_refusal);
        break;
    case State::Idle:
        startSession();
        break;
    // The paste that began the session is carried on by the portal's answers.
    case State::Starting:
        break;
    }
}

void PortalPasteSender::startSession()
{
    // Set before anything can fail: refuse ends the waiting paste only in this state.
    m_state = State::Starting;
    if (!m_bus.isConnected()) {
        refuse(QStringLiteral("セッションバスに接続できません。"));
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    get << kRemoteDesktop;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), m_signals.get());
    QObject::connect(
        watcher,
        &QDBusPendingCallWatcher::finished,
        m_signals.get(),
        [this](QDBusPendingCallWatcher* pending) {
            pending->deleteLater();
            const QDBusPendingReply<QVariantMap> reply = *pending;
            if (reply.isError()) {
                refuse(QStringLiteral("デスクトップにリモートデスクトップのポータルがありません。"));
                return;
            }
            const QVariantMap properties = reply.value();
            // A property that is missing reads as 0: no version leaves the restore token out, no
            // device types means a refusal.
            m_version = properties.value(QStringLiteral("version")).toUInt();
            const uint types = properties.value(QStringLiteral("AvailableDeviceTypes")).toUInt();
            if (!(types & kKeyboard)) {
                refuse(QStringLiteral("デスクトップのポータルはキーボード操作を扱いません。"));
                return;
            }
            createSession();
        });
}

void PortalPasteSender::createSession()
{
    request(QStringLiteral("CreateSession"),
            {},
            {{QStringLiteral("session_handle_token"), newToken()}},
            [this](const QVariantMap& results) {
                // The handle is accepted as a string or as an object path; both give the same path
                // text.
                const QVariant handle = results.value(QStringLiteral("session_handle"));
                m_session = handle.userType() == qMetaTypeId<QDBusObjectPath>()
                                ? handle.value<QDBusObjectPath>().path()
                                : handle.toString();
                if (m_session.isEmpty()) {
                    refuse(QStringLiteral("ポータルがセッションを作りませんでした。"));
                    return;
                }
                // Watched as soon as the path is known, so a session closed during the later steps
                // is noticed too.
                m_bus.connect(kService,
                              m_session,
                              kSession,
                              QStringLiteral("Closed"),
                              m_signals.get(),
                              SLOT(closed(QVariantMap)));
                selectDevices();
            });
}

void PortalPasteSender::selectDevices()
{
    QVariantMap options{{QStringLiteral("types"), QVariant::fromValue(kKeyboard)}};
    // persist_mode and restore_token came with version 2 of the interface.
    if (m_version >= 2) {
        options.insert(QStringLiteral("persist_mode"), QVariant::fromValue(kPersistUntilRevoked));
        const std::string token = PortalToken(m_tokenPath).Load();
        if (!token.empty())
            options.insert(QStringLiteral("restore_token"), QString::fromStdString(token));
    }
    request(QStringLiteral("SelectDevices"),
            {QVariant::fromValue(QDBusObjectPath(m_session))},
            options,
            [this](const QVariantMap&) { startDevices(); });
}

// Where the user is asked, unless a restore token spares it.
void PortalPasteSender::startDevices()
{
    QElapsedTimer asking;
    asking.start();
    request(QStringLiteral("Start"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QString()},
            {},
            [this, asking](const QVariantMap& results) {
                if (!(results.value(QStringLiteral("devices")).toUInt() & kKeyboard)) {
                    refuse(QStringLiteral("デスクトップがキーボードの操作を許可しませんでした。"));
                    return;
                }
                const QString token = results.value(QStringLiteral("restore_token")).toString();
                if (m_version >= 2 && !token.isEmpty()) {
                    // Only spares the next run's question: a token that
                    // cannot be kept costs nothing now.
                    try {
                        PortalToken(m_tokenPath).Save(token.toStdString());
                    } catch (const FileError&) {
                    }
                }
                m_state = State::Ready;
                // The dialog may have taken the focus; it must be back with
                // the user's window, not ours.
                const bool asked = asking.elapsed() >= kAskedMs;
                qCDebug(pasteLog) << "portal session started after" << asking.elapsed() << "ms";
                waitForFocus(asked ? kAfterDialogMs : 0, asked ? kAfterDialogWaitMs : kFocusWaitMs);
            });
}

void PortalPasteSender::request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                Answered answered)
{
    m_request.call(
        kRemoteDesktop,
        method,
        std::move(arguments),
        std::move(options),
        [this, answered = std::move(answered)](uint response, const QVariantMap& results) {
            if (response == 0)
                answered(results);
            else if (response == kResponseCancelled)
                refuse(QStringLiteral("貼り付けを取り消しました。"));
            else if (response == kResponseRefused)
                refuse(QStringLiteral("デスクトップが、このプログラムにキー入力を許可しませんでした。"));
            else
                refuse(
                    QStringLiteral("デスクトップのポータルが応答 %1 でキー入力を断りました。").arg(response));
        },
        [this](const QString& error) {
            refuse(QStringLiteral("デスクトップのポータルがキー入力を断りました（%1）。").arg(error));
        });
}

// Never asked again in this run: every paste from now on is a copy alone.
void PortalPasteSender::refuse(const QString& why)
{
    // Only a paste waiting for the session ends here; one sending keys ends
    // with its last key's reply.
    const bool waiting = m_state == State::Starting;
    qCInfo(pasteLog) << "portal refused:" << why;
    m_state = State::Refused;
    m_refusal = why;
    if (waiting)
        finish(why);
}

// Lays out the front paste's events: Ctrl+Shift+V becomes six, pressing Ctrl, Shift, v and then
// releasing v, Shift, Ctrl.
void PortalPasteSender::sendKeys()
{
    m_events.clear();
    m_down.clear();
    m_keyFailure.clear();
    const std::vector<int> keys = keysOf(m_queue.front().key);
    for (const int key : keys)
        m_events.emplace_back(key, true);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        m_events.emplace_back(*key, false);
    sendKey(0);
}

// One event after the other's reply: a press the portal failed stops the
// presses (a lone v must never be typed), and what is down is released.
void PortalPasteSender::sendKey(std::size_t index)
{
    // m_keyFailure is still empty here if no event failed, which done takes as success.
    if (index >= m_events.size()) {
        finish(m_keyFailure);
        return;
    }
    const int keysym = m_events[index].first;
    const bool pressed = m_events[index].second;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, kRemoteDesktop, QStringLiteral("NotifyKeyboardKeysym"));
    // The D-Bus types must match the method's signature: object path, options, signed keysym,
    // unsigned state with 1 for pressed and 0 for released.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << keysym
         << uint(pressed ? 1 : 0);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), m_signals.get());
    QObject::connect(
        watcher,
        &QDBusPendingCallWatcher::finished,
        m_signals.get(),
        [this, index, keysym, pressed](QDBusPendingCallWatcher* pending) {
            pending->deleteLater();
            const bool failed = pending->isError();
            // A key counts as down only once its press was confirmed. A release takes it off the
            // list even when it failed, so it is not tried again.
            if (!failed && pressed)
                m_down.push_back(keysym);
            if (!pressed)
                std::erase(m_down, keysym);
            // The first failure is the one reported; later ones, while keys are being released, do
            // not replace it.
            if (failed && m_keyFailure.isEmpty()) {
                m_keyFailure
                    = QStringLiteral("ポータルにキーを送れませんでした(%1)。").arg(pending->error().name());
                // The session is likely gone: no second try.
                m_state = State::Refused;
                m_refusal = m_keyFailure;
            }
            // If Ctrl went down and v failed, m_down holds Ctrl alone, and the events left are
            // replaced by its release. The new list has no presses, so this branch is not entered
            // a second time.
            if (failed && pressed) {
                m_events.clear();
                for (auto key = m_down.rbegin(); key != m_down.rend(); ++key)
                    m_events.emplace_back(*key, false);
                sendKey(0);
                return;
            }
            sendKey(index + 1);
        });
}

void PortalPasteSender::finish(const QString& failure)
{
    // A second end of the same paste does nothing unless another is already under way.
    if (!m_working || m_queue.empty())
        return;
    // Moved out before the entry is popped. The queue and m_working are settled before the call,
    // so done may call paste again.
    const std::function<void(const QString&)> done = std::move(m_queue.front().done);
    m_queue.pop_front();
    m_working = false;
    // done may end this sender; the next paste starts from the event loop,
    // and only if it still lives.
    QTimer::singleShot(0, m_signals.get(), [this] { next(); });
    // Comes last: done is a local and no member is used after the call, as the sender may be gone
    // by then.
    if (done)
        done(failure);
}
