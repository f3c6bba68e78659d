#pragma once

#include "core/feed/FeedSender.h"

// The input methods the program sends the filed faces to, one feed each
// (MozcFeed, QuickPhraseFeed, AnthyFeed, SkkFeed), in the dialog's order.
FeedSender::Feeds MakeInputMethodFeeds();
