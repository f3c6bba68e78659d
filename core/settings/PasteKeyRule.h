#pragma once

#include <string>
#include <string_view>

// The keystroke that pastes the clipboard in a window of the given class.
enum class PasteKeyKind {
    CtrlV,       // most programs
    CtrlShiftV,  // terminals, where Ctrl+V is a control character
    ShiftInsert, // xterm, which pastes the PRIMARY selection
};

// The key for a window class (X11 WM_CLASS, either part) or app id (sway).
// extraTerminals is the settings' comma separated list of more terminals.
// Names are compared ignoring ASCII case and the spaces around them.
PasteKeyKind PasteKeyFor(std::string_view windowClass, std::string_view extraTerminals);
