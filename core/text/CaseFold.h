#pragma once

#include <string>
#include <string_view>

// Letter case folded one character for one, as QString::toCaseFolded folds
// it (Unicode's simple case folding: Ａ becomes ａ, Ⅰ becomes ⅰ, ß stays):
// how category names are told apart. Width and kana type are kept. Text is
// UTF-8; bytes that are not UTF-8 count as U+FFFD.
std::string SimpleCaseFold(std::string_view text);
