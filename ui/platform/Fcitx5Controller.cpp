/*
 * Sends fcitx5's controller one blocking call over the session bus and sorts the outcome in three:
 * true for a reply that is no error, false when there is no bus or no fcitx5, and a NikoribaError
 * for the rest.
 */
#include "ui/platform/Fcitx5Controller.h"

#include "core/io/NikoribaError.h"

#include <QDBusMessage>
#include <QString>
#include <utility>

Fcitx5Controller::Fcitx5Controller()
    : Fcitx5Controller(QDBusConnection::sessionBus())
{
}

Fcitx5Controller::Fcitx5Controller(QDBusConnection bus, std::chrono::milliseconds replyTimeout)
    : m_bus(std::move(bus))
    , m_replyTimeout(replyTimeout)
{
}

bool Fcitx5Controller::reloadAddon(const std::string& name) const
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.fcitx.Fcitx5"),
                                                       QStringLiteral("/controller"),
                                                       QStringLiteral("org.fcitx.Fcitx.Controller1"),
                                                       QStringLiteral("ReloadAddonConfig"));
    call << QString::fromStdString(name);
    // A plain call would have the bus start fcitx5 in a session that runs
    // another input method.
    call.setAutoStartService(false);
    // Holds up the calling thread for up to m_replyTimeout, 10000 ms by default. A timeout comes
    // back as an error message too and ends in the throw below.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, static_cast<int>(m_replyTimeout.count()));
    if (reply.type() != QDBusMessage::ErrorMessage)
        return true;
    const QString error = reply.errorName();
    // Both names say that nobody owns the service on the bus, which is an ordinary state and not a
    // failure.
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return false;
    throw NikoribaError("fcitx5 が " + name + " を読み込み直せませんでした。\n"
                        + reply.errorMessage().toStdString());
}
