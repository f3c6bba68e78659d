/*
 * Runs the fake portal as a process of its own, set up from the command line. The object is put on
 * the session bus before the name is claimed, and "ready" is printed last, so whoever waits for
 * that line can call the portal at once.
 */
#include "tests/system/FakeRemoteDesktopPortal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdio>

// fake_portal --portal-version N --start-response R --token T
// --fail-keysym K --log FILE:
// registers org.freedesktop.portal.Desktop on the session bus, prints
// "ready" and serves until killed.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"portal-version", "interface version", "n", "1"},
                       {"start-response", "Start's answer: 0, 1 or 2", "r", "0"},
                       {"token", "restore token", "t", "token"},
                       {"fail-keysym", "a key whose press fails", "k", "0"},
                       {"log", "call log", "file"}});
    parser.process(application);

    // Base 0 lets the failing key be given as 65507 or as 0xffe3.
    FakeRemoteDesktopPortal portal(parser.value("portal-version").toUInt(),
                                   parser.value("start-response").toUInt(),
                                   parser.value("token"),
                                   parser.value("fail-keysym").toInt(nullptr, 0),
                                   parser.value("log"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name is requested only if the object could be registered. Exporting the properties lets
    // callers read version.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                            &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "cannot register: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, so without this the line would stay here while the event loop
    // runs.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
