#pragma once

#include "core/feed/InputMethodFeed.h"

#include <string>
#include <vector>

// Anthy's dictionary of ours: the file "nikoriba" in its folder of
// imported words, which Anthy reads again at each conversion. Debian's anthy
// keeps it in ~/.anthy, the home taken from the user database, not $HOME;
// anthy-unicode in $XDG_CONFIG_HOME/anthy. Both are written where found.
class AnthyFeed final : public InputMethodFeed
{
public:
    struct Folders {
        // anthy's home: the user database's, as anthy takes it.
        std::string anthyHome;
        // anthy-unicode's: XDG_CONFIG_HOME.
        std::string configHome;
        // Where each finds its configuration ("/etc"), which tells it is here.
        std::string systemConfig;
    };

    // This user's folders.
    static Folders ThisUser();

    explicit AnthyFeed(Folders folders);

    std::string Key() const override;
    bool Found() const override;
    std::string Where() const override;
    FeedReport Send(const std::vector<FeedFace>& faces) override;
    void Withdraw() override;

    // Our file for anthy and for anthy-unicode.
    std::string AnthyFile() const;
    std::string UnicodeFile() const;

private:
    bool anthyFound() const;
    bool unicodeFound() const;
    // The files Send writes: those of the ones found, or anthy's when neither is.
    std::vector<std::string> targets() const;

    Folders m_folders;
};
