#pragma once

#include <string_view>

// The keystroke that pastes the clipboard in the target window.
enum class PasteKey {
    CtrlV,       // most programs
    CtrlShiftV,  // terminals, where Ctrl+V is a control character
    ShiftInsert, // xterm, which pastes the PRIMARY selection (so the face goes there too)
};

// The key for a window class (X11 WM_CLASS, either part) or app id (sway).
// extraTerminals is the settings' comma separated list of more terminals.
// Names are compared ignoring ASCII case and the spaces around them.
PasteKey PasteKeyFor(std::string_view windowClass, std::string_view extraTerminals);
