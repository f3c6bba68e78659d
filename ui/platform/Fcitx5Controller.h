#pragma once

#include <QDBusConnection>
#include <chrono>
#include <string>

// fcitx5's controller on the session bus (org.fcitx.Fcitx5 /controller).
class Fcitx5Controller
{
public:
    // Long enough for a reload of large dictionaries, short enough not to
    // hang the window on an fcitx5 that hangs.
    static constexpr std::chrono::milliseconds kReplyTimeout{10000};

    Fcitx5Controller();
    explicit Fcitx5Controller(QDBusConnection bus, std::chrono::milliseconds replyTimeout = kReplyTimeout);

    // Asks a running fcitx5 to read the addon's configuration and files
    // again ("quickphrase", "skk"). False when no fcitx5 runs, which reads
    // them at its start: the call starts none. Throws NikoribaError when a
    // running fcitx5 does not answer or refuses.
    bool reloadAddon(const std::string& name) const;

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_replyTimeout;
};
