/*
 * Runs a table of window classes and extra lists through PasteKeyFor and checks which paste
 * shortcut comes back. Ordinary classes get CtrlV, the xterm names ShiftInsert, and terminals that
 * are built in or named in the extra list CtrlShiftV. One loop serves all rows, so the failure
 * message quotes both inputs.
 */
#include "core/settings/PasteKeyRule.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

struct Case {
    std::string_view windowClass;
    // Comma-separated names that count as terminals too; spaces around a name and letter case do
    // not matter, so " urxvt , st-256color " matches St-256Color.
    std::string_view extra;
    PasteKeyKind key;
};

TEST(PasteKeyRuleTest, KeyForEachClass)
{
    // Listing foot leaves firefox at CtrlV, and "urxvt2,st" does not cover urxvt, since a listed
    // name must equal the class.
    const Case cases[] = {
        {"", "", PasteKeyKind::CtrlV},
        {"gedit", "", PasteKeyKind::CtrlV},
        {"firefox", "foot", PasteKeyKind::CtrlV},
        {"XTerm", "", PasteKeyKind::ShiftInsert},
        {"xterm", "", PasteKeyKind::ShiftInsert},
        {"UXTerm", "", PasteKeyKind::ShiftInsert},
        {"XTerm", "xterm", PasteKeyKind::ShiftInsert}, // listing it changes nothing
        {"foot", "", PasteKeyKind::CtrlShiftV},
        {"Gnome-terminal", "", PasteKeyKind::CtrlShiftV},
        {"org.gnome.Terminal", "", PasteKeyKind::CtrlShiftV},
        {"konsole", "", PasteKeyKind::CtrlShiftV},
        {"org.kde.konsole", "", PasteKeyKind::CtrlShiftV},
        {"kitty", "", PasteKeyKind::CtrlShiftV},
        {"Xfce4-terminal", "", PasteKeyKind::CtrlShiftV},
        {"Lxterminal", "", PasteKeyKind::CtrlShiftV},
        {"Alacritty", "", PasteKeyKind::CtrlShiftV},
        {"kittyx", "", PasteKeyKind::CtrlV}, // whole names only
        {"xterm2", "", PasteKeyKind::CtrlV},
        {"st-256color", "", PasteKeyKind::CtrlV},
        {"st-256color", "urxvt,st-256color", PasteKeyKind::CtrlShiftV},
        {"St-256Color", " urxvt , st-256color ", PasteKeyKind::CtrlShiftV},
        {"urxvt", "urxvt,st-256color", PasteKeyKind::CtrlShiftV},
        {"urxvt", "urxvt2,st", PasteKeyKind::CtrlV},
        {"urxvt", ",,", PasteKeyKind::CtrlV},
        {"", ",", PasteKeyKind::CtrlV}, // an empty item names no window
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasteKeyFor(c.windowClass, c.extra), c.key)
            << "class \"" << c.windowClass << "\", extra \"" << c.extra << "\"";
}

} // namespace
