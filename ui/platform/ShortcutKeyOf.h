#pragma once

#include "core/shortcut/ShortcutKey.h"

#include <QKeyCombination>
#include <optional>

// The desktop shortcut for a key Qt reported: Qt's Meta is the Super key
// on Linux; the key is named by its keysym. Nothing for a key with no name
// here (a modifier alone, or one the desktops would not take).
std::optional<ShortcutKey> ShortcutKeyOf(QKeyCombination combination);
