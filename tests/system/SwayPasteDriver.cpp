// Drives a SwayPasteSender for the sway paste tests, one command a line on
// standard input, one answer a line on standard output:
//   remember          -> "target APP_ID"
//   paste ctrlv|ctrlshiftv|shiftinsert -> "done" and the failure, if any
// Arguments, when given: the swaymsg and wtype to use.
#include "ui/platform/SwayPasteSender.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto sender = argc == 3 ? std::make_unique<SwayPasteSender>(QString::fromLocal8Bit(argv[1]),
                                                                      QString::fromLocal8Bit(argv[2]))
                                  : std::make_unique<SwayPasteSender>();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        if (line == "remember") {
            sender->rememberTarget();
            std::cout << "target " << sender->targetClass().toStdString() << std::endl;
            return;
        }
        PasteKey key = PasteKey::CtrlV;
        if (line == "paste ctrlshiftv")
            key = PasteKey::CtrlShiftV;
        else if (line == "paste shiftinsert")
            key = PasteKey::ShiftInsert;
        else if (line != "paste ctrlv") {
            std::cout << "unknown command" << std::endl;
            return;
        }
        sender->paste(key, [](const QString& failure) {
            std::cout << "done" << (failure.isEmpty() ? "" : " ") << failure.toStdString() << std::endl;
        });
    });
    return QCoreApplication::exec();
}
