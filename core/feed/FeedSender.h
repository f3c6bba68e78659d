#pragma once

#include "core/feed/InputMethodFeed.h"
#include "core/settings/Settings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class LiveCollection;

// Sends the filed faces to the input methods the user turned on, each one
// user action a round: every feed gets its send even when another fails, and
// what failed is said in one NikoribaError after the round. The same failure
// of a feed is said once, until a send to it goes through. The choice and the
// time of each feed's last send are kept in the store (Settings). A round
// holds a lock in the state folder, so two copies of the program send one
// after the other.
class FeedSender
{
public:
    using Feeds = std::vector<std::unique_ptr<InputMethodFeed>>;
    // Unix seconds now.
    using Clock = std::function<std::int64_t()>;

    struct Choice {
        // The keys of the feeds to be on; the others are off.
        std::set<std::string> on;
        bool mozcConvert = FeedMozcConvertByDefault;
    };

    // The choice and the send times as the store holds them. lockPath: the
    // file the round's lock sits beside.
    explicit FeedSender(Feeds feeds, std::string lockPath = DefaultLockPath(), Clock now = UnixNow);

    // "feeds" in the state folder (the lock is ".feeds.lock" beside it).
    static std::string DefaultLockPath();
    static std::int64_t UnixNow();
    // The input method's name as the user knows it: "fcitx5 QuickPhrase"
    // for "QuickPhrase", "SKK" for "Skk".
    static std::string NameOf(const std::string& key);

    const Feeds& feeds() const { return m_feeds; }
    bool IsOn(const std::string& key) const;
    // Unix seconds of the last send that went through, 0 for none.
    std::int64_t SentAt(const std::string& key) const;
    bool MozcConvert() const { return m_mozcConvert; }
    // A feed whose input method held its lock at the last try.
    bool AnyDeferred() const;

    // Keeps the choice, then sends to each feed just turned on (and to Mozc
    // again when its conversion choice changed) and takes our dictionary
    // away from each one just turned off. Throws NikoribaError: the store's
    // failure before anything is sent, or what the round could not do.
    void Choose(const Choice& choice, LiveCollection& collection);
    // After a change to the collection: the faces once, to every feed on.
    void SendAll(LiveCollection& collection);
    // At start: to every feed on whose files changed since its last send.
    void SendIfChanged(LiveCollection& collection);
    // Again to the feeds whose input method held its lock.
    void RetryDeferred(LiveCollection& collection);

private:
    struct Kept {
        bool on = false;
        std::int64_t sentAt = 0;
        bool deferred = false;
        // The failure last said, not said again until a send goes through.
        std::string said;
    };

    // One round under the lock: withdraws, then sends the faces collected
    // once. Throws NikoribaError naming what failed.
    void round(LiveCollection& collection, const std::vector<bool>& send, const std::vector<bool>& withdraw);
    // Whether the collection's files changed at or after that time.
    static bool ChangedSince(LiveCollection& collection, std::int64_t time);
    std::size_t indexOf(const std::string& key) const;

    Feeds m_feeds;
    std::vector<Kept> m_kept;
    bool m_mozcConvert;
    std::string m_lockPath;
    Clock m_now;
    // The last failure to collect the faces, said once.
    std::string m_collectSaid;
};
