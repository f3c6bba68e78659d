/*
 * Picks the paste keystroke for a window by looking its name up in two fixed tables and in the
 * caller's comma separated list. The name is trimmed once, up front; list items are trimmed as
 * they are cut out. The first match decides, and a name found nowhere gets Ctrl+V.
 */
#include "core/paste/PasteKeyRule.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Lower-case class names and app ids of the terminals that paste with
// Ctrl+Shift+V, as their windows give them.
constexpr std::array<std::string_view, 21> kTerminals = {
    "foot",
    "footclient",
    "gnome-terminal",
    "gnome-terminal-server",
    "org.gnome.terminal",
    "org.gnome.console",
    "kgx",
    "konsole",
    "org.kde.konsole",
    "kitty",
    "xfce4-terminal",
    "lxterminal",
    "alacritty",
    "org.wezfurlong.wezterm",
    "wezterm",
    "terminator",
    "tilix",
    "com.gexperts.tilix",
    "qterminal",
    "mate-terminal",
    "sakura",
};

constexpr std::array<std::string_view, 2> kXterms = {"xterm", "uxterm"};

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        // A plain char may be negative from 0x80 up, and tolower is undefined for such values,
        // hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Expects name already trimmed. A list "st, ,foo" gives "st", a blank item that is passed over,
// and "foo".
bool listed(std::string_view name, std::string_view list)
{
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = trimmed(list.substr(0, comma));
        if (!item.empty() && sameName(item, name))
            return true;
        // After the last item npos + 1 would wrap to 0 and repeat that item forever.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

template<std::size_t N>
bool among(std::string_view name, const std::array<std::string_view, N>& names)
{
    return std::ranges::any_of(names, [name](std::string_view known) { return sameName(known, name); });
}

} // namespace

PasteKey PasteKeyFor(std::string_view windowClass, std::string_view extraTerminals)
{
    const std::string_view name = trimmed(windowClass);
    if (name.empty())
        return PasteKey::CtrlV;
    // Comes before the lists, so an xterm also named in extraTerminals still gets Shift+Insert.
    if (among(name, kXterms))
        return PasteKey::ShiftInsert;
    if (among(name, kTerminals) || listed(name, extraTerminals))
        return PasteKey::CtrlShiftV;
    return PasteKey::CtrlV;
}
