#include "ui/forms/main/InputMethodFeeds.h"

#include "core/export/QuickPhraseExport.h"
#include "core/feed/quickphrase/QuickPhraseFeed.h"
#include "ui/platform/Fcitx5Controller.h"

#include <memory>

FeedSender::Feeds MakeInputMethodFeeds()
{
    FeedSender::Feeds feeds;
    // One controller for every fcitx5 addon we reload.
    const auto fcitx5 = std::make_shared<Fcitx5Controller>();
    feeds.push_back(std::make_unique<QuickPhraseFeed>([fcitx5] { fcitx5->reloadAddon("quickphrase"); },
                                                      QuickPhraseDefaultPath()));
    return feeds;
}
