#pragma once

#include "core/feed/FeedFace.h"

#include <cstddef>
#include <string>
#include <vector>

// What one send did.
struct FeedReport {
    // Entries the input method now has from us.
    std::size_t sent = 0;
    // Faces it would drop or cannot hold, left out.
    std::size_t leftOut = 0;
    // The input method's own lock was held (its tool is open): nothing was
    // written; send again later.
    bool deferred = false;
};

// One input method's dictionary of ours. Sends replace our dictionary as a
// whole, atomically; nothing of the user's own is written. Failures throw
// NikoribaError (or FileError) whose message says what failed.
class InputMethodFeed
{
public:
    virtual ~InputMethodFeed() = default;

    // The key stem in the store, the program's own: "Mozc", "QuickPhrase",
    // "Anthy", "Skk".
    virtual std::string Key() const = 0;
    // Whether the input method is on this machine.
    virtual bool Found() const = 0;
    // Where our words go, as the dialog shows it.
    virtual std::string Where() const = 0;
    // Replaces our dictionary with faces, making missing folders.
    virtual FeedReport Send(const std::vector<FeedFace>& faces) = 0;
    // Turned off: takes our dictionary (or our line in a list) away again.
    virtual void Withdraw() = 0;
};
