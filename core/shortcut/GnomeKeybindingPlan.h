#pragma once

#include "core/shortcut/ShortcutKey.h"

#include <string>
#include <vector>

// What adding our custom keybinding to GNOME's settings comes to, worked
// out from what they hold before anything is written: the list of custom
// keybindings (org.gnome.settings-daemon.plugins.media-keys
// custom-keybindings), each one's name, command and binding, and every other
// keybinding the shell, the window manager and the settings daemon know.
struct GnomeKeybindingPlan {
    // Where GNOME Settings makes its own: customN/ under it.
    static constexpr const char* CustomFolder
        = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

    struct Custom {
        std::string path;
        std::string name;
        std::string command;
        std::string binding;
    };
    // A keybinding of a schema: "org.gnome.desktop.wm.keybindings close", and
    // one of its accelerators.
    struct Binding {
        std::string owner;
        std::string accelerator;
    };

    // Who has the key already (the custom one's name, or the schema and
    // key); empty when it is free.
    std::string takenBy;
    // Ours: the one already in the list (found by its command or our name),
    // else the first customN/ the list does not hold.
    std::string path;
    bool existing = false;
    // The list to write: as it was, ours added at the end when new.
    std::vector<std::string> paths;

    // The others' keys are never changed: a key taken leaves the plan with
    // takenBy set, for nothing to be written.
    static GnomeKeybindingPlan Make(const std::vector<std::string>& paths, const std::vector<Custom>& customs,
                                    const std::vector<Binding>& others, const std::string& name,
                                    const std::string& command, const ShortcutKey& key);
};
