/*
 * Chooses how a desktop-wide shortcut is set up, from the session's details and GNOME Shell's
 * major version, which GnomeShellMajor() asks for over the bus.
 */
#include "ui/platform/ShortcutWay.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <algorithm>

bool DesktopNamed(const DesktopSession& session, const QString& name)
{
    // The variable may list several names: "ubuntu:GNOME" matches either "ubuntu" or "gnome", but
    // only as a whole entry.
    const QStringList names = session.currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return std::ranges::any_of(
        names, [&name](const QString& one) { return one.compare(name, Qt::CaseInsensitive) == 0; });
}

ShortcutWay ShortcutWayFor(const DesktopSession& session, int gnomeShellMajor)
{
    // Tested first, so a sway socket decides whatever the desktop is called.
    if (!session.swaySocket.isEmpty() || DesktopNamed(session, QStringLiteral("sway")))
        return ShortcutWay::Sway;
    if (DesktopNamed(session, QStringLiteral("GNOME")))
        return gnomeShellMajor >= 48 ? ShortcutWay::Portal : ShortcutWay::GnomeKeybinding;
    return ShortcutWay::Portal;
}

int GnomeShellMajor(const QDBusConnection& bus)
{
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"),
                                                      QStringLiteral("/org/gnome/Shell"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.gnome.Shell") << QStringLiteral("ShellVersion");
    // Blocks the calling thread for up to two seconds.
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 2000);
    if (!reply.isValid())
        return 0;
    // "48.1" gives 48; text that is not a number gives 0, the same as no answer.
    return reply.value().variant().toString().section(QLatin1Char('.'), 0, 0).toInt();
}
