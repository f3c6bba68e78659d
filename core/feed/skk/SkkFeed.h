#pragma once

#include "core/feed/InputMethodFeed.h"

#include <functional>
#include <string>
#include <vector>

// SKK's dictionary of ours: a file of its own in the program's data folder,
// replaced by a rename (libskk maps the file it reads). fcitx5-skk is given it
// in the user's list of dictionaries (a copy of the system list, our line
// added), then told to read its configuration again; ddskk and ibus-skk are
// given it by the user, with the setting Where() shows. The user's own
// dictionary (user.dict, ~/.skk-jisyo) is never written: libskk stops saving
// what the user learns once another program has changed it.
class SkkFeed final : public InputMethodFeed
{
public:
    struct Folders {
        // XDG_DATA_HOME: our file and fcitx5's user list.
        std::string dataHome;
        // XDG_DATA_DIRS: fcitx5-skk's system list, ibus-skk and ddskk.
        std::vector<std::string> dataDirs;
    };

    // This user's folders.
    static Folders ThisUser();

    // reloadFcitx5Skk has fcitx5 load the skk addon's configuration again;
    // called after each change while fcitx5-skk is on this machine.
    SkkFeed(Folders folders, std::function<void()> reloadFcitx5Skk);

    std::string Key() const override;
    bool Found() const override;
    // Our file, then the line or setting that adds it for each SKK.
    std::string Where() const override;
    FeedReport Send(const std::vector<FeedFace>& faces) override;
    void Withdraw() override;

    std::string DictionaryFile() const;
    // fcitx5-skk's list: the user's, and the system's it is copied from (empty
    // when fcitx5-skk is not here).
    std::string UserListFile() const;
    std::string SystemListFile() const;

    // The line in ddskk's init file that adds the file.
    static std::string DdskkSetting(const std::string& file);
    // What to add in ibus-skk's settings.
    static std::string IbusSkkSetting(const std::string& file);

private:
    bool fcitx5SkkFound() const;
    bool inDataDirs(const std::string& path) const;
    void addToList() const;
    bool removeFromList() const;

    Folders m_folders;
    std::function<void()> m_reload;
};
