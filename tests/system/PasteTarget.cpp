// A window with one text field, for the paste tests: whatever the field
// holds is written to the file named on the command line at each change.
#include <QApplication>
#include <QLineEdit>
#include <QSaveFile>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("paste-target"));
    QObject::connect(&field, &QLineEdit::textChanged, &field, [path](const QString& text) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text.toUtf8());
            file.commit();
        }
    });
    field.resize(300, 40);
    field.show();
    field.activateWindow();
    return application.exec();
}
