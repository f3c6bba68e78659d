/*
 * Runs PasteKeyFor over one table of window classes and comma-separated extra class names,
 * expecting Ctrl+V unless the class is a terminal it knows or stands in the extra list.
 */
#include "core/paste/PasteKeyRule.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

struct Case {
    // Views of string literals, which live as long as the program, so a row owns no text.
    std::string_view windowClass;
    std::string_view extra;
    PasteKey key;
};

TEST(PasteKeyRuleTest, KeyForEachClass)
{
    // A class that takes Shift+Insert keeps it even when listed, while listing an unknown one
    // gives Ctrl+Shift+V: "st-256color" goes from CtrlV to CtrlShiftV. Items match whole, whatever
    // their case or the blanks around them.
    const Case cases[] = {
        {"", "", PasteKey::CtrlV},
        {"gedit", "", PasteKey::CtrlV},
        {"firefox", "foot", PasteKey::CtrlV},
        {"XTerm", "", PasteKey::ShiftInsert},
        {"xterm", "", PasteKey::ShiftInsert},
        {"UXTerm", "", PasteKey::ShiftInsert},
        {"XTerm", "xterm", PasteKey::ShiftInsert}, // listing it changes nothing
        {"foot", "", PasteKey::CtrlShiftV},
        {"Gnome-terminal", "", PasteKey::CtrlShiftV},
        {"org.gnome.Terminal", "", PasteKey::CtrlShiftV},
        {"konsole", "", PasteKey::CtrlShiftV},
        {"org.kde.konsole", "", PasteKey::CtrlShiftV},
        {"kitty", "", PasteKey::CtrlShiftV},
        {"Xfce4-terminal", "", PasteKey::CtrlShiftV},
        {"Lxterminal", "", PasteKey::CtrlShiftV},
        {"Alacritty", "", PasteKey::CtrlShiftV},
        {"kittyx", "", PasteKey::CtrlV}, // whole names only
        {"xterm2", "", PasteKey::CtrlV},
        {"st-256color", "", PasteKey::CtrlV},
        {"st-256color", "urxvt,st-256color", PasteKey::CtrlShiftV},
        {"St-256Color", " urxvt , st-256color ", PasteKey::CtrlShiftV},
        {"urxvt", "urxvt,st-256color", PasteKey::CtrlShiftV},
        // A name listed as the window gives it, capitals and all.
        {"URxvt", "URxvt", PasteKey::CtrlShiftV},
        {"urxvt", "URxvt", PasteKey::CtrlShiftV},
        {"URxvt", "st, URXVT", PasteKey::CtrlShiftV},
        {"URxvt", "URxvt2", PasteKey::CtrlV},
        {"urxvt", "urxvt2,st", PasteKey::CtrlV},
        {"urxvt", ",,", PasteKey::CtrlV},
        {"", ",", PasteKey::CtrlV}, // an empty item names no window
    };
    // EXPECT lets later rows run after a mismatch, and the message tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(PasteKeyFor(c.windowClass, c.extra), c.key)
            << "class \"" << c.windowClass << "\", extra \"" << c.extra << "\"";
}

} // namespace
