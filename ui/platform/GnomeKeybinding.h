#pragma once

#include "core/shortcut/GnomeKeybindingPlan.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

// Our custom keybinding in GNOME's settings (GNOME Shell before 48, where
// the GlobalShortcuts portal is missing), through the gsettings command, as
// Qt has no GSettings. GNOME runs the command at the key also when the
// program is not running.
class GnomeKeybinding
{
public:
    static constexpr const char* MediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
    static constexpr const char* CustomSchema
        = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";

    // program: the gsettings command.
    explicit GnomeKeybinding(QString program = QStringLiteral("gsettings"));

    // The schemas whose keybindings a new key must not take: the window
    // manager's, the shell's, mutter's and the settings daemon's. Those
    // missing in a version are passed over.
    static QStringList CheckedSchemas();

    // Reads what the settings hold now. Throws NikoribaError when gsettings
    // cannot be run or the custom keybindings cannot be read.
    GnomeKeybindingPlan plan(const std::string& name, const std::string& command,
                             const ShortcutKey& key) const;

    // Writes ours where the plan says: its name, command and binding first,
    // then the list, so that the list never names one half made; then reads
    // them back. Nothing is written for a plan whose key is taken. Throws
    // NikoribaError when a write fails or does not read back.
    void apply(const GnomeKeybindingPlan& plan, const std::string& name, const std::string& command,
               const ShortcutKey& key) const;

private:
    // gsettings' output; nothing when it failed, which throws unless
    // mayFail.
    std::optional<QString> run(const QStringList& arguments, bool mayFail = false) const;
    std::vector<std::string> customPaths() const;

    QString m_program;
};
