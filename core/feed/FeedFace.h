#pragma once

#include <string>

// One filed face as an input method is given it: UTF-8 text throughout.
// The reading as the user sees it (katakana, half-width or full-width ASCII
// as filed; each input method folds it its own way); the category is empty
// for a reading no category file can file.
struct FeedFace {
    std::string reading;
    std::string face;
    std::string category;

    bool operator==(const FeedFace&) const = default;
};
