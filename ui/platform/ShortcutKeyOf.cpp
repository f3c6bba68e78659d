/*
 * Translates a Qt key combination into modifier flags and a keysym name. Letters, digits and
 * function keys are computed from their offset within a contiguous range of Qt codes; other keys
 * are looked up in kNames. A key found by neither way leaves the name empty, and the result is
 * then nullopt whatever modifiers were held.
 */
#include "ui/platform/ShortcutKeyOf.h"

#include <array>
#include <utility>

namespace {

// The keys whose Qt code is not the keysym's own name.
constexpr std::array<std::pair<Qt::Key, const char*>, 37> kNames{{
    {Qt::Key_Space, "space"},
    {Qt::Key_Exclam, "exclam"},
    {Qt::Key_QuoteDbl, "quotedbl"},
    {Qt::Key_NumberSign, "numbersign"},
    {Qt::Key_Dollar, "dollar"},
    {Qt::Key_Percent, "percent"},
    {Qt::Key_Ampersand, "ampersand"},
    {Qt::Key_Apostrophe, "apostrophe"},
    {Qt::Key_ParenLeft, "parenleft"},
    {Qt::Key_ParenRight, "parenright"},
    {Qt::Key_Asterisk, "asterisk"},
    {Qt::Key_Plus, "plus"},
    {Qt::Key_Comma, "comma"},
    {Qt::Key_Minus, "minus"},
    {Qt::Key_Period, "period"},
    {Qt::Key_Slash, "slash"},
    {Qt::Key_Colon, "colon"},
    {Qt::Key_Semicolon, "semicolon"},
    {Qt::Key_Less, "less"},
    {Qt::Key_Equal, "equal"},
    {Qt::Key_Greater, "greater"},
    {Qt::Key_Question, "question"},
    {Qt::Key_At, "at"},
    {Qt::Key_BracketLeft, "bracketleft"},
    {Qt::Key_Backslash, "backslash"},
    {Qt::Key_BracketRight, "bracketright"},
    {Qt::Key_AsciiCircum, "asciicircum"},
    {Qt::Key_Underscore, "underscore"},
    {Qt::Key_QuoteLeft, "grave"},
    {Qt::Key_BraceLeft, "braceleft"},
    {Qt::Key_Bar, "bar"},
    {Qt::Key_BraceRight, "braceright"},
    {Qt::Key_AsciiTilde, "asciitilde"},
    {Qt::Key_yen, "yen"},
    {Qt::Key_Return, "Return"},
    {Qt::Key_Insert, "Insert"},
    {Qt::Key_Home, "Home"},
}};

} // namespace

std::optional<ShortcutKey> ShortcutKeyOf(QKeyCombination combination)
{
    ShortcutKey key;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    key.control = modifiers.testFlag(Qt::ControlModifier);
    key.alt = modifiers.testFlag(Qt::AltModifier);
    key.shift = modifiers.testFlag(Qt::ShiftModifier);
    key.super = modifiers.testFlag(Qt::MetaModifier);

    const Qt::Key code = combination.key();
    if (code >= Qt::Key_A && code <= Qt::Key_Z) {
        // Qt has one code per letter, whatever the case. Key_C is 2 past Key_A and gives "c";
        // Shift shows only in key.shift.
        key.keysym = std::string(1, static_cast<char>('a' + (code - Qt::Key_A)));
    } else if (code >= Qt::Key_0 && code <= Qt::Key_9) {
        key.keysym = std::string(1, static_cast<char>('0' + (code - Qt::Key_0)));
    } else if (code >= Qt::Key_F1 && code <= Qt::Key_F35) {
        // The offset counts from zero, hence the 1 added: Key_F5 is 4 past Key_F1 and gives "F5".
        key.keysym = "F" + std::to_string(code - Qt::Key_F1 + 1);
    } else {
        // The scan runs on after a match, which is harmless while each Qt code appears once in the
        // table.
        for (const auto& [qtKey, name] : kNames) {
            if (qtKey == code)
                key.keysym = name;
        }
    }
    // Shift pressed alone arrives as Key_Shift, which no branch names, so nothing is returned
    // although key.shift is set.
    if (key.keysym.empty())
        return std::nullopt;
    return key;
}
