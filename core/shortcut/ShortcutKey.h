#pragma once

#include <optional>
#include <string>

// A key combination for a desktop-wide shortcut: the modifiers and one key
// named as X and xkb name keysyms ("k", "semicolon", "F5"). Each desktop
// writes it its own way.
struct ShortcutKey {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    std::string keysym;

    bool operator==(const ShortcutKey&) const = default;

    // At least one of Control, Alt and Super, and a key: a shortcut the
    // whole desktop gives up a key for must not take a plain letter.
    bool IsUsable() const;

    // GTK's accelerator form, as GNOME's settings keep it: "<Control><Alt>k".
    std::string GnomeAccelerator() const;
    // The portal's preferred_trigger form (the XDG shortcuts format):
    // "CTRL+ALT+k", "LOGO+semicolon".
    std::string PortalTrigger() const;
    // sway's bindsym form: "Ctrl+Mod1+k", "Mod4+semicolon".
    std::string SwayKeys() const;

    // An accelerator as GNOME's settings hold it; nothing for an empty or
    // malformed one. Modifier names are GTK's (Primary and Ctrl stand for
    // Control, Mod1 for Alt, Mod4 for Super); letters are compared in
    // lower case, as GTK does.
    static std::optional<ShortcutKey> FromGnomeAccelerator(const std::string& accelerator);
};
