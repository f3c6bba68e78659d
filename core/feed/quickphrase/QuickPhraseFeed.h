#pragma once

#include "core/feed/InputMethodFeed.h"

#include <functional>
#include <string>
#include <vector>

// Our phrase file for fcitx5's QuickPhrase, a file of our own among the
// user's in quickphrase.d: each face under its reading's romaji
// (QuickPhraseLine), in the order given, after a first line naming the
// program. fcitx5 reads the folder at its start and on a reload, which the
// hook asks of a running fcitx5 after each change.
class QuickPhraseFeed : public InputMethodFeed
{
public:
    // reload returns quietly when no fcitx5 runs, and throws NikoribaError
    // when a running one could not reload. path: QuickPhraseDefaultPath().
    QuickPhraseFeed(std::function<void()> reload, std::string path);

    std::string Key() const override;
    // fcitx5's QuickPhrase addon is installed in one of XDG_DATA_DIRS.
    bool Found() const override;
    std::string Where() const override;
    // Faces with a reading that gives no romaji, or holding a NUL (which
    // ends fcitx5's line), are left out; a repeat of a key and face is
    // written once. Throws ExportError, which names the file.
    FeedReport Send(const std::vector<FeedFace>& faces) override;
    void Withdraw() override;

private:
    std::function<void()> m_reload;
    std::string m_path;
};
