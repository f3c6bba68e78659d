#pragma once

#include <string>

// A face under a reading: what a list shows, a copy takes and the recent
// and favourite faces keep.
struct Face {
    std::string kao;           // the face's bytes, as its file holds them
    std::string yomiText = {}; // the reading it came under, UTF-8; empty when not known
    std::string yomi = {};     // that reading as category files hold it; empty when it cannot be filed
    bool utf8 = true;          // kao is UTF-8 text; false for Shift_JIS bytes

    // A face kept as UTF-8 text, with the reading it was kept under.
    static Face OfText(std::string text, std::string yomiText = {}, std::string yomi = {});

    // The face as UTF-8 text; Shift_JIS bytes that do not decode show as
    // U+FFFD.
    std::string Text() const;
    // The same face with its bytes as UTF-8 text.
    Face AsText() const;

    bool operator==(const Face&) const = default;
};
