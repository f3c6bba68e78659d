/*
 * Starts xdg-open as a child process and turns whichever comes first, its exit, a failed start or
 * a run past StillRunningMs, into one call of done. An exit or a failed start also deletes the
 * process object, while the timer only reports and lets the process run on.
 */
#include "ui/platform/DesktopOpen.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <memory>

void DesktopOpen::open(const QUrl& url, QObject* owner, std::function<void(bool opened)> done)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        done(false);
        return;
    }
    auto* process = new QProcess(owner);
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // What it says goes where ours goes, as for any program we start.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Told once: by the exit, a failed start, or the time it has run.
    auto told = std::make_shared<std::function<void(bool)>>(std::move(done));
    // The function is emptied before it is called, so a later outcome finds nothing to call: a run
    // that passes 3000 ms reports true, and its exit with code 1 an hour later is not reported.
    const auto tell = [told](bool opened) {
        if (*told)
            std::exchange(*told, nullptr)(opened);
    };
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
            // A crash is followed by finished, which reports it and deletes the process; a failed
            // start is not, so both are done here.
            if (error != QProcess::FailedToStart)
                return;
            tell(false);
            process->deleteLater();
        });
    QObject::connect(
        process, &QProcess::finished, process, [process, tell](int code, QProcess::ExitStatus status) {
            tell(status == QProcess::NormalExit && code == 0);
            process->deleteLater();
        });
    QTimer::singleShot(StillRunningMs, process, [tell] { tell(true); });
    process->start();
}
