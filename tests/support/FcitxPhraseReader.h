#pragma once

#include <optional>
#include <string>
#include <utility>

// How fcitx5's QuickPhrase reads one line of a phrase file: the key and the
// value, or none for a line it skips. Its loader trims the line and splits
// it at the first white space in every release; what differs is the value's
// unescapeForValue.
enum class FcitxPhraseReader {
    // 5.0.16 to 5.1.19: quotes at both ends are taken off; \\ and \n are
    // unescaped, quoted or bare, \" only when quoted; any other escape
    // drops the line.
    Unescaping,
    // 5.1.20 and later: a bare value stands as it is; a quoted one ends at
    // its first unescaped quote, which must be the last character, and
    // takes \\ \" \n \f \r \t \v and any other escaped character as itself.
    Literal,
};

using FcitxPhrase = std::pair<std::string, std::string>;

std::optional<FcitxPhrase> fcitxReads(std::string line, FcitxPhraseReader reader);
