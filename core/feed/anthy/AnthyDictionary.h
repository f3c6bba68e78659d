#pragma once

#include "core/feed/FeedFace.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The reading as Anthy looks it up: hiragana (katakana, half-width too,
// folded), ヴ as う゛ as Anthy spells it, ～ as 〜. False when Anthy could not
// be typed into it or never looks it up: empty, holding anything but
// hiragana, ゛ ゜ ー 、 。 「 」 ・ 〜, or 32 characters or more.
[[nodiscard]] bool AnthyReading(std::string_view text, std::string& reading);

// One imported words file of Anthy's: lines "よみ #T35 単語", UTF-8 with LF,
// sorted by bytes, as its scan of the file wants them.
struct AnthyDictionary {
    std::string text;
    // Lines written (the same reading and face once).
    std::size_t sent = 0;
    // Faces whose reading Anthy cannot hold, or that hold a line break.
    std::size_t leftOut = 0;
};

AnthyDictionary MakeAnthyDictionary(const std::vector<FeedFace>& faces);
