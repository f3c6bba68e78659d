/*
 * Writes a small script to the runtime folder, asks KWin to load it and, once the reply is in, to
 * run it. The calls do not block, so the rest of activate happens in the watcher's callback and
 * needs a running event loop. m_loaded is set only by a good reply and tells unload whether there
 * is a script to take out under m_pluginName. The destructor unloads it and removes the file.
 */
#include "ui/platform/KWinActivation.h"

#include "ui/platform/DesktopSession.h"
#include "ui/platform/PasteLog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");

// Only builds the call; the caller decides whether to wait for a reply.
QDBusMessage scripting(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, QStringLiteral("/Scripting"), kScripting, method);
    call.setArguments(arguments);
    return call;
}

} // namespace

// The process id keeps the plugin and file names of two running instances apart, as in
// nikoriba-activate-4242.
KWinActivation::KWinActivation(QObject* parent)
    : QObject(parent)
    , m_pluginName(QStringLiteral("nikoriba-activate-%1").arg(QCoreApplication::applicationPid()))
{
}

KWinActivation::~KWinActivation()
{
    unload();
    // The path is empty when activate never got as far as choosing one.
    if (!m_scriptPath.isEmpty())
        QFile::remove(m_scriptPath);
}

// The desktop variable may hold several names separated by colons, so whole names are compared, in
// any case.
bool KWinActivation::applies()
{
    const DesktopSession& session = DesktopSession::current();
    return session.platform == QLatin1String("wayland")
           && session.currentDesktop.split(QLatin1Char(':'))
                  .contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

QString KWinActivation::script(qint64 pid, const QString& title)
{
    // The title goes in as a JSON string: whatever it holds stays a string.
    const QByteArray quoted = QJsonDocument(QJsonArray{title}).toJson(QJsonDocument::Compact);
    // A JSON document here holds an array or an object, not a bare string, hence the array and its
    // [0]. The first window of the process is the fallback; one whose caption equals the title
    // replaces it, and of several such the last wins.
    return QStringLiteral("(function () {\n"
                          "    const title = %1[0];\n"
                          "    let chosen = null;\n"
                          "    for (const window of workspace.clientList()) {\n"
                          "        if (window.pid !== %2)\n"
                          "            continue;\n"
                          "        window.minimized = false;\n"
                          "        if (chosen === null || window.caption === title)\n"
                          "            chosen = window;\n"
                          "    }\n"
                          "    if (chosen !== null)\n"
                          "        workspace.activeClient = chosen;\n"
                          "})();\n")
        .arg(QString::fromUtf8(quoted))
        .arg(pid);
}

void KWinActivation::activate(const QString& title)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(pasteLog) << "KWin activation: no session bus";
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    m_scriptPath = QDir(folder).filePath(m_pluginName + QStringLiteral(".js"));
    // QSaveFile puts the file in place only at commit, so KWin cannot read a half-written script.
    QSaveFile file(m_scriptPath);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(script(QCoreApplication::applicationPid(), title).toUtf8()) < 0 || !file.commit()) {
        qCInfo(pasteLog) << "KWin activation: cannot write" << m_scriptPath << file.errorString();
        return;
    }
    // A name is loaded once: the last script goes first.
    unload();
    // The unload goes out first on the same connection, so it reaches KWin before this call. The
    // watcher is our child, so no callback comes after our end.
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(scripting(QStringLiteral("loadScript"), {m_scriptPath, m_pluginName})), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* pending) {
        pending->deleteLater();
        const QDBusPendingReply<int> reply = *pending;
        // A negative number is a refusal even though the call itself succeeded; m_loaded then
        // stays false.
        if (reply.isError() || reply.value() < 0) {
            qCInfo(pasteLog) << "KWin activation: the script was not loaded"
                             << (reply.isError() ? reply.error().message() : QString());
            return;
        }
        m_loaded = true;
        // KWin reads the file and runs it from its own event loop; the
        // script stays loaded until the next one or our end.
        QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(kService,
                                           QStringLiteral("/%1").arg(reply.value()),
                                           QStringLiteral("org.kde.kwin.Script"),
                                           QStringLiteral("run")));
    });
}

void KWinActivation::unload()
{
    if (!m_loaded)
        return;
    // Cleared before sending, so a second call, as from the destructor, sends nothing. No reply is
    // awaited.
    m_loaded = false;
    QDBusConnection::sessionBus().send(scripting(QStringLiteral("unloadScript"), {m_pluginName}));
}
