#include "ui/platform/Fcitx5Controller.h"

#include "core/io/NikoribaError.h"

#include <QDBusMessage>
#include <QString>
#include <utility>

namespace {

// Long enough for a reload of large dictionaries, short enough not to hang
// the window on an fcitx5 that hangs.
constexpr int kReplyTimeoutMs = 10000;

} // namespace

Fcitx5Controller::Fcitx5Controller()
    : Fcitx5Controller(QDBusConnection::sessionBus())
{
}

Fcitx5Controller::Fcitx5Controller(QDBusConnection bus)
    : m_bus(std::move(bus))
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
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kReplyTimeoutMs);
    if (reply.type() != QDBusMessage::ErrorMessage)
        return true;
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return false;
    throw NikoribaError("fcitx5 が " + name + " を読み込み直せませんでした。\n"
                        + reply.errorMessage().toStdString());
}
