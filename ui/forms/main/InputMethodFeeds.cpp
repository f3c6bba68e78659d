#include "ui/forms/main/InputMethodFeeds.h"

FeedSender::Feeds MakeInputMethodFeeds()
{
    FeedSender::Feeds feeds;
    // The four feeds are plugged in here, Mozc's told of the conversion
    // choice through LoadFeedMozcConvert():
    //   feeds.push_back(std::make_unique<MozcFeed>(...));
    //   feeds.push_back(std::make_unique<QuickPhraseFeed>(...));
    //   feeds.push_back(std::make_unique<AnthyFeed>(...));
    //   feeds.push_back(std::make_unique<SkkFeed>(...));
    return feeds;
}
