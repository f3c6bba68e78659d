/*
 * Runs two fake desktop services in one process: a GlobalShortcuts portal and, beside it, a
 * kglobalaccel that reads its answers from that portal object. The command line sets the portal
 * up, both objects go on the session bus, and the event loop then serves calls.
 */
#include "tests/system/FakeGlobalShortcutsPortal.h"
#include "tests/system/FakeKGlobalAccel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <cstdio>

// fake_shortcut_portal --backend kde527|bind --taken TRIGGER --log FILE:
// registers org.freedesktop.portal.Desktop and org.kde.kglobalaccel on the
// session bus, prints
// "ready" and serves until killed.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"backend", "kde527 or bind", "name", "kde527"},
                       {"taken", "a trigger that gets no key", "trigger"},
                       {"log", "call log", "file"}});
    parser.process(application);

    FakeGlobalShortcutsPortal portal(parser.value("backend"), parser.value("taken"), parser.value("log"));
    FakeKGlobalAccel kglobalaccel(portal);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The objects go on the bus before the names, so a caller that sees a name finds its object
    // there.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                            &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        || !bus.registerObject(
            QStringLiteral("/kglobalaccel"), &kglobalaccel, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.kde.kglobalaccel"))
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "cannot register: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    // A parent reads this through a pipe, where stdout is not flushed at each newline.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
