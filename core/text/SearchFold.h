#pragma once

#include <string>
#include <string_view>

// How the face search compares what is typed with a reading: the look-alikes
// input methods type become the forms code page 932 holds (MapToCp932Forms,
// so that 〜 finds ～), then NFKC (half-width katakana and full-width Latin
// take their usual forms), katakana as hiragana (ァ..ヶ, ヽ ヾ), and letter
// case folded. Text is UTF-8; bytes that are not UTF-8 count as U+FFFD.
std::string FoldForSearch(std::string_view text);
