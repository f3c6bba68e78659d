#include "ui/forms/main/InputMethodFeeds.h"

#include "core/export/QuickPhraseExport.h"
#include "core/feed/anthy/AnthyFeed.h"
#include "core/feed/mozc/MozcFeed.h"
#include "core/feed/quickphrase/QuickPhraseFeed.h"
#include "core/feed/skk/SkkFeed.h"
#include "core/settings/Settings.h"
#include "ui/platform/Fcitx5Controller.h"

#include <memory>

FeedSender::Feeds MakeInputMethodFeeds()
{
    FeedSender::Feeds feeds;
    // One controller for every fcitx5 addon we reload.
    const auto fcitx5 = std::make_shared<Fcitx5Controller>();
    // Off by default: as 顔文字 a face takes second place at every conversion.
    feeds.push_back(std::make_unique<MozcFeed>([] {
        return LoadFeedMozcConvert() ? MozcFeed::Ranking::Emoticon : MozcFeed::Ranking::SuggestionOnly;
    }));
    feeds.push_back(std::make_unique<QuickPhraseFeed>([fcitx5] { fcitx5->reloadAddon("quickphrase"); },
                                                      QuickPhraseDefaultPath()));
    feeds.push_back(std::make_unique<AnthyFeed>(AnthyFeed::ThisUser()));
    feeds.push_back(std::make_unique<SkkFeed>(SkkFeed::ThisUser(), [fcitx5] { fcitx5->reloadAddon("skk"); }));
    return feeds;
}
