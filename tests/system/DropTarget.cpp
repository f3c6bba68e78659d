// A window that takes any drop and writes what it got to the file named on
// the command line, for the drag tests: the action, then each format with
// its bytes in hex, one a line. Placed at the x and y given after the file.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSaveFile>
#include <QWidget>
#include <utility>

namespace {

class DropTarget : public QWidget
{
public:
    explicit DropTarget(QString path)
        : m_path(std::move(path))
    {
        setWindowTitle(QStringLiteral("drop-target"));
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        event->acceptProposedAction();
        QByteArray report = event->dropAction() == Qt::CopyAction ? "copy\n" : "other\n";
        for (const QString& format : event->mimeData()->formats())
            report += format.toUtf8() + '\t' + event->mimeData()->data(format).toHex() + '\n';
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(report);
            file.commit();
        }
    }

private:
    QString m_path;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 4)
        return 2;
    DropTarget target(QString::fromLocal8Bit(argv[1]));
    target.setGeometry(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt(), 200, 100);
    target.show();
    return application.exec();
}
