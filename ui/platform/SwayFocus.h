#pragma once

#include <QtGlobal>

class QObject;

// Has sway focus a process's windows. A window that asks for the focus
// itself, without an activation token, is only marked urgent by sway.
class SwayFocus
{
public:
    // Runs "swaymsg [pid=N] focus" without waiting for it; a failure is
    // logged. The run belongs to parent and ends with it.
    static void focusProcess(qint64 pid, QObject* parent);

    // How long swaymsg may take before it is stopped.
    static constexpr int RunLimitMs = 2000;
};
