#include "ui/platform/GlobalShortcutPortal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

// shortcut_portal_driver TRIGGER BIND: the program's shortcut session with
// the desktop's real GlobalShortcuts portal, for a test to drive; prints
// "bound DESCRIPTION", "failed WHY" and "activated TOKEN", a line each, and
// keeps the session open until killed.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: shortcut_portal_driver TRIGGER 0|1\n");
        return 2;
    }
    GlobalShortcutPortal portal(QDBusConnection::sessionBus());
    const auto print = [](const char* what, const QString& text) {
        std::printf("%s %s\n", what, text.toUtf8().constData());
        std::fflush(stdout);
    };
    QObject::connect(&portal, &GlobalShortcutPortal::bound, &portal, [print](const QString& description) {
        print("bound", description);
    });
    QObject::connect(&portal, &GlobalShortcutPortal::failed, &portal, [print](const QString& why) {
        print("failed", why);
    });
    QObject::connect(&portal, &GlobalShortcutPortal::activated, &portal, [print](const QByteArray& token) {
        print("activated", QString::fromUtf8(token));
    });
    portal.open(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]) == "1");
    return QCoreApplication::exec();
}
