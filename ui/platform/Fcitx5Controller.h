#pragma once

#include <QDBusConnection>
#include <string>

// fcitx5's controller on the session bus (org.fcitx.Fcitx5 /controller).
class Fcitx5Controller
{
public:
    Fcitx5Controller();
    explicit Fcitx5Controller(QDBusConnection bus);

    // Asks a running fcitx5 to read the addon's configuration and files
    // again ("quickphrase", "skk"). False when no fcitx5 runs, which reads
    // them at its start: the call starts none. Throws NikoribaError when a
    // running fcitx5 does not answer or refuses.
    bool reloadAddon(const std::string& name) const;

private:
    QDBusConnection m_bus;
};
