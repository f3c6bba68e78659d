/*
 * Joins the GNOME and KRunner front ends to one DesktopSearch and puts them on the session bus.
 * serve() exports their slots under two paths before it takes the bus name; requests then come
 * through find, describe, activate and launchSearch, which restart a running idle timer through
 * heard(). A NikoribaError thrown by the search stops here: it is logged, and the front end gets
 * an empty answer.
 */
#include "ui/platform/DesktopSearchService.h"

#include "core/io/NikoribaError.h"
#include "ui/base/Application.h"
#include "ui/platform/GnomeSearchProvider.h"
#include "ui/platform/KRunnerRunner.h"
#include "ui/platform/KRunnerTypes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(searchLog, "nikoriba.search")

} // namespace

DesktopSearchService::DesktopSearchService(DesktopSearch& search, Actions actions, QObject* parent)
    : QObject(parent)
    , m_search(search)
    , m_actions(std::move(actions))
    , m_provider(new GnomeSearchProvider(*this, this))
    , m_runner(new KRunnerRunner(*this, this))
{
    RegisterKRunnerTypes();
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &DesktopSearchService::idle);
}

DesktopSearchService::~DesktopSearchService()
{
    // Without a successful serve() the name may belong to another process, so there is nothing to
    // give back.
    if (!m_serving)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The reverse of serve(): with the name gone first, no request sent to it arrives at a path
    // that is already empty.
    bus.unregisterService(BusName);
    bus.unregisterObject(ProviderPath);
    bus.unregisterObject(RunnerPath);
}

bool DesktopSearchService::serve()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The objects first: a start by the bus is asked as soon as the name is
    // ours.
    if (!bus.registerObject(ProviderPath, m_provider, QDBusConnection::ExportAllSlots)
        || !bus.registerObject(RunnerPath, m_runner, QDBusConnection::ExportAllSlots))
        return false;
    QDBusConnectionInterface* names = bus.interface();
    // DontQueueService has the bus refuse at once instead of lining this process up behind the
    // present owner. A reply other than ServiceRegistered counts as a refusal, and both objects
    // are withdrawn below.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = names->registerService(
        BusName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_serving = true;
        return true;
    }
    bus.unregisterObject(ProviderPath);
    bus.unregisterObject(RunnerPath);
    return false;
}

bool DesktopSearchService::nameOwned()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(BusName).value();
}

void DesktopSearchService::watchIdle(int ms)
{
    m_idle.setInterval(ms);
    m_idle.start();
}

int DesktopSearchService::idleMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("NIKORIBA_IDLE_QUIT_MS", &ok);
    // An unset, unreadable, zero or negative value gives DefaultIdleMs; "5000" gives five seconds.
    return ok && ms > 0 ? ms : DefaultIdleMs;
}

void DesktopSearchService::heard()
{
    // The timer runs only after watchIdle(), so a process that never called it gets no idle(). A
    // restart counts the whole interval again: with 60000 ms, a request after 50 seconds moves the
    // end to 110 seconds. Once it has fired, the timer is inactive and later requests do not bring
    // it back.
    if (m_idle.isActive())
        m_idle.start();
}

std::vector<DesktopResult> DesktopSearchService::find(const QString& query, std::size_t limit)
{
    heard();
    try {
        return m_search.Find(query.toStdString(), limit);
    } catch (const NikoribaError& error) {
        // Each keystroke would show it again; the window shows it when opened.
        qCInfo(searchLog) << "nothing found:" << error.what();
        return {};
    }
}

std::optional<DesktopResult> DesktopSearchService::describe(const QString& id)
{
    heard();
    try {
        return m_search.Describe(id.toStdString());
    } catch (const NikoribaError& error) {
        qCInfo(searchLog) << "no face for an id:" << error.what();
        return std::nullopt;
    }
}

void DesktopSearchService::activate(const QString& id)
{
    heard();
    // A face copied is one the files hold now.
    std::optional<DesktopResult> result;
    // When Resolve throws, result stays empty and the copy below is skipped.
    try {
        result = m_search.Resolve(id.toStdString());
    } catch (const NikoribaError& error) {
        qCInfo(searchLog) << "no face for an id:" << error.what();
    }
    if (result)
        Application::guard([&] { m_actions.copy(result->found.face); });
    // Counted a second time, so that the wait starts at the end of the copy and the time the copy
    // took is not taken off it.
    heard();
}

void DesktopSearchService::launchSearch(const QString& query)
{
    heard();
    Application::guard([&] { m_actions.launchSearch(query); });
}
