#pragma once

#include "core/feed/InputMethodFeed.h"

#include <functional>
#include <string>

// Our faces as a dictionary "ニコリバ" in Mozc's user_dictionary.db (the
// server ibus-mozc, fcitx5-mozc and uim-mozc share), written under Mozc's
// own lock, every other dictionary kept byte for byte; a running server is
// told to read it again.
class MozcFeed : public InputMethodFeed
{
public:
    // How our faces come up. Mozc ranks a user dictionary's words high: as
    // 顔文字 a face can come before the word itself at every conversion.
    enum class Ranking {
        // Part of speech 顔文字: among the conversions too.
        Emoticon,
        // サジェストのみ: only among the predictions while typing and after
        // Tab; a conversion gives what it gave before.
        SuggestionOnly,
    };

    explicit MozcFeed(Ranking ranking = Ranking::SuggestionOnly);
    // The ranking asked at each send: the user may change it between sends.
    explicit MozcFeed(std::function<Ranking()> ranking);

    void setRanking(Ranking ranking);
    Ranking ranking() const { return m_ranking(); }

    std::string Key() const override;
    bool Found() const override;
    std::string Where() const override;
    FeedReport Send(const std::vector<FeedFace>& faces) override;
    void Withdraw() override;

    // Mozc's profile folder: ~/.mozc where it exists, else
    // $XDG_CONFIG_HOME/mozc, else ~/.config/mozc. Never made here.
    static std::string ProfileFolder();
    // Our dictionary's name.
    static const char* DictionaryName();

private:
    std::function<Ranking()> m_ranking;
};
