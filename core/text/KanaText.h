#pragma once

#include <string>
#include <string_view>

// Readings as input methods look them up: hiragana. ァ..ヶ become ぁ..ゖ, and
// half-width katakana is made full-width first (ｶﾞ becomes が, ｰ ー, and
// ｡｢｣､･ 。「」、・), a sound mark that joins no kana becoming ゛ or ゜.
// Everything else is kept as it is; bytes that are not UTF-8 become U+FFFD.
std::string ToHiragana(std::string_view text);
