// A Wayland window with one line edit, the target of the paste tests: its
// app id is the first argument, and it writes the field's text to the file
// named by the second at each change. With a third, "terminal", it pastes
// as terminals do: on Ctrl+Shift+V only.
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QSaveFile>
#include <QShortcut>

namespace {

// Drops the field's own paste keys.
class TerminalKeys : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return 2;
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
    const QString output = QString::fromLocal8Bit(argv[2]);
    QLineEdit edit;
    TerminalKeys terminalKeys;
    QShortcut terminalPaste(QKeySequence(QStringLiteral("Ctrl+Shift+V")), &edit);
    if (argc == 4 && qstrcmp(argv[3], "terminal") == 0) {
        edit.installEventFilter(&terminalKeys);
        QObject::connect(&terminalPaste, &QShortcut::activated, &edit, &QLineEdit::paste);
    }
    QObject::connect(&edit, &QLineEdit::textChanged, [&output](const QString& text) {
        QSaveFile file(output);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text.toUtf8());
            file.commit();
        }
    });
    edit.show();
    return QApplication::exec();
}
