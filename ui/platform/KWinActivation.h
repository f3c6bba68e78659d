#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Brings one of our windows to the front under KWin on Wayland, where a
// start that carries no activation token (a desktop shortcut that passes
// none) may not: KWin's focus stealing prevention leaves a minimised window
// where it is. A small script loaded through KWin's scripting interface
// (org.kde.KWin /Scripting) unminimises the windows of this process and
// activates the one of that title; KWin runs it as its own request.
class KWinActivation : public QObject
{
public:
    explicit KWinActivation(QObject* parent = nullptr);
    ~KWinActivation() override;

    // True on a Wayland session of KDE Plasma.
    static bool applies();

    // The script that activates the window of that title among the windows
    // of the process with that id.
    static QString script(qint64 pid, const QString& title);

    // Asks KWin to activate our window of that title; a failure is only
    // logged, the window then stays as the compositor left it.
    void activate(const QString& title);

private:
    void unload();

    QString m_scriptPath;
    QString m_pluginName;
    bool m_loaded = false;
};
