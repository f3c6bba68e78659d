/*
 * Writes one key combination in the notations of GNOME, the portal and sway, and reads GNOME's
 * back. The writers add modifiers in a fixed order and then the keysym as it stands, without
 * checking IsUsable.
 */
#include "core/shortcut/ShortcutKey.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

std::string lower(std::string_view text)
{
    std::string result(text);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

// GTK folds a letter's case: <Control>K is <Control>k.
std::string foldedKeysym(std::string_view keysym)
{
    // Longer names keep their case, because keysym names such as F5 are case-sensitive.
    if (keysym.size() == 1)
        return lower(keysym);
    return std::string(keysym);
}

} // namespace

bool ShortcutKey::IsUsable() const
{
    return (control || alt || super) && !keysym.empty();
}

std::string ShortcutKey::GnomeAccelerator() const
{
    std::string text;
    if (control)
        text += "<Control>";
    if (alt)
        text += "<Alt>";
    if (shift)
        text += "<Shift>";
    if (super)
        text += "<Super>";
    return text + keysym;
}

std::string ShortcutKey::PortalTrigger() const
{
    std::string text;
    if (control)
        text += "CTRL+";
    if (alt)
        text += "ALT+";
    if (shift)
        text += "SHIFT+";
    if (super)
        text += "LOGO+";
    return text + keysym;
}

std::string ShortcutKey::SwayKeys() const
{
    std::string text;
    if (control)
        text += "Ctrl+";
    if (alt)
        text += "Mod1+";
    if (shift)
        text += "Shift+";
    if (super)
        text += "Mod4+";
    return text + keysym;
}

std::optional<ShortcutKey> ShortcutKey::FromGnomeAccelerator(const std::string& accelerator)
{
    ShortcutKey key;
    std::string_view rest(accelerator);
    while (rest.starts_with('<')) {
        // Each pass takes one modifier: in <Alt>k the bracket is at 4, so the name is the three
        // characters from 1. An unknown name rejects the whole accelerator, since ignoring it
        // would report a different combination.
        const std::size_t end = rest.find('>');
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string name = lower(rest.substr(1, end - 1));
        if (name == "control" || name == "ctrl" || name == "primary" || name == "ctl")
            key.control = true;
        else if (name == "alt" || name == "mod1")
            key.alt = true;
        else if (name == "shift" || name == "shft")
            key.shift = true;
        else if (name == "super" || name == "mod4" || name == "meta" || name == "hyper")
            key.super = true;
        else
            return std::nullopt;
        rest.remove_prefix(end + 1);
    }
    // Modifiers alone, as in <Super>, are no shortcut, and a stray bracket or blank means the rest
    // is not a single keysym.
    if (rest.empty() || rest.find_first_of("<> \t") != std::string_view::npos)
        return std::nullopt;
    key.keysym = foldedKeysym(rest);
    return key;
}
