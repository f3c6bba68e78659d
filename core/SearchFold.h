#pragma once

#include <string>
#include <string_view>

// How the face search compares what is typed with a reading: NFKC (so
// half-width katakana and full-width Latin take their usual forms), katakana
// as hiragana (ァ..ヶ, ヽ ヾ), then letter case folded. Text is UTF-8; bytes
// that are not UTF-8 count as U+FFFD.
std::string FoldForSearch(std::string_view text);

// The same on UTF-16 text, folded in place.
void FoldForSearchUtf16(std::u16string& text);
