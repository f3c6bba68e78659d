#pragma once

#include "core/feed/FeedFace.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The reading as SKK looks it up: hiragana (katakana, half-width too,
// folded), ヴ as う゛ as SKK's romaji table types it, full-width ASCII made
// ASCII for the abbrev mode, ～ made 〜. False when SKK could not be typed
// into it: what MozcReading refuses, or a reading that starts with ";", which
// SKK reads as a comment line.
[[nodiscard]] bool SkkReading(std::string_view text, std::string& reading);

// The face as one candidate between slashes. A face holding "/", ";", '"',
// "\" or a line break, or one that starts with "(" (which SKK would evaluate
// as a Lisp form), is written as (concat "…"), those characters as octal or
// backslash escapes that both libskk and Emacs read back as the face.
std::string SkkCandidate(std::string_view face);

// An SKK dictionary file in UTF-8: the coding line, the two section lines and
// the okuri-nasi entries "reading /cand1/cand2/", sorted by the readings'
// bytes, as the binary search of libskk and ddskk wants them. Candidates keep
// the order of the faces (favourites first).
struct SkkDictionary {
    std::string text;
    // Candidates written (the same reading and face once).
    std::size_t sent = 0;
    // Faces whose reading SKK cannot hold.
    std::size_t leftOut = 0;
};

SkkDictionary MakeSkkDictionary(const std::vector<FeedFace>& faces);
