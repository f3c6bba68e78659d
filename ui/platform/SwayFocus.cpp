/*
 * Runs swaymsg in the background and logs what goes wrong. The process object looks after itself
 * once the call returns: its own signals and a time limit decide when it is logged, killed and
 * deleted, so the caller keeps no handle to it.
 */
#include "ui/platform/SwayFocus.h"

#include "ui/platform/PasteLog.h"

#include <QProcess>
#include <QTimer>

void SwayFocus::focusProcess(qint64 pid, QObject* parent)
{
    auto* process = new QProcess(parent);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        // A program that never started emits no finished(), so the object has to be deleted here.
        // A crash or a kill does emit finished(), and is cleaned up there.
        if (error == QProcess::FailedToStart) {
            qCDebug(pasteLog) << "sway: swaymsg could not be started:" << process->errorString();
            process->deleteLater();
        }
    });
    QObject::connect(
        process, &QProcess::finished, process, [process, pid](int exitCode, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || exitCode != 0)
                qCDebug(pasteLog).noquote()
                    << "sway: our window was not focused (pid" << pid
                    << "):" << QString::fromLocal8Bit(process->readAllStandardError()).trimmed()
                    << QString::fromLocal8Bit(process->readAllStandardOutput()).trimmed();
            process->deleteLater();
        });
    // The process is also the timer's context: once it is deleted, the kill is dropped. A killed
    // run still passes through finished(), as a CrashExit.
    QTimer::singleShot(RunLimitMs, process, [process] {
        qCDebug(pasteLog) << "sway: swaymsg did not finish in time";
        process->kill();
    });
    process->start(QStringLiteral("swaymsg"), {QStringLiteral("[pid=%1] focus").arg(pid)});
}
