/*
 * Passes the collected faces to the input methods that are switched on, and remembers for each
 * when it was last sent to, whether a send was put off and which failure was last told. Choose,
 * SendAll, SendIfChanged and RetryDeferred mark the feeds concerned, and round does the work under
 * a file lock: withdrawals first, then one reading of the files shared by all sends. Failures of
 * single feeds are gathered and thrown together at the end, so one does not hold up the rest.
 * m_kept matches m_feeds index by index.
 */
#include "core/feed/FeedSender.h"

#include "core/collection/LiveCollection.h"
#include "core/feed/FeedFaces.h"
#include "core/io/FileError.h"
#include "core/io/FileLock.h"
#include "core/io/NikoribaError.h"
#include "core/io/XdgFolders.h"
#include "core/state/StateFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>

namespace {

const char kMozc[] = "Mozc";
constexpr std::chrono::seconds kLockWait{60};

// What the user is told, one failure a line.
void say(std::string& said, const std::string& message, std::vector<std::string>& lines)
{
    // A failure that recurs each round is told once; it is told again after said has been cleared
    // or when the text differs.
    if (said == message)
        return;
    said = message;
    lines.push_back(message);
}

} // namespace

// The deferred mark is not loaded. A send that was put off left sentAt as it was, though, so after
// a restart SendIfChanged can still notice the file change behind it.
FeedSender::FeedSender(Feeds feeds, std::string lockPath, Clock now)
    : m_feeds(std::move(feeds))
    , m_mozcConvert(LoadFeedMozcConvert())
    , m_lockPath(std::move(lockPath))
    , m_now(std::move(now))
{
    m_kept.reserve(m_feeds.size());
    for (const auto& feed : m_feeds) {
        const FeedState state = LoadFeedState(feed->Key());
        m_kept.push_back({state.on, state.sentAt, false, {}});
    }
}

std::string FeedSender::DefaultLockPath()
{
    return StateFolder() + "/feeds";
}

std::int64_t FeedSender::UnixNow()
{
    // Whole seconds, the unit ChangedSince compares with a file's modification time.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string FeedSender::NameOf(const std::string& key)
{
    if (key == "QuickPhrase")
        return "fcitx5 QuickPhrase";
    if (key == "Skk")
        return "SKK";
    return key;
}

// Gives m_feeds.size() for an unknown key. m_kept has the same size, so callers test the index
// against it and answer as for a feed that is off or has no send time.
std::size_t FeedSender::indexOf(const std::string& key) const
{
    const auto at
        = std::find_if(m_feeds.begin(), m_feeds.end(), [&](const auto& feed) { return feed->Key() == key; });
    return static_cast<std::size_t>(at - m_feeds.begin());
}

bool FeedSender::IsOn(const std::string& key) const
{
    const std::size_t i = indexOf(key);
    return i < m_kept.size() && m_kept[i].on;
}

std::int64_t FeedSender::SentAt(const std::string& key) const
{
    const std::size_t i = indexOf(key);
    return i < m_kept.size() ? m_kept[i].sentAt : 0;
}

bool FeedSender::AnyDeferred() const
{
    return std::any_of(
        m_kept.begin(), m_kept.end(), [](const Kept& kept) { return kept.on && kept.deferred; });
}

// The choice is saved before round runs, so it stands even when sending fails and round throws.
// Feeds whose switch did not move are left alone, except Mozc when its convert setting changed.
void FeedSender::Choose(const Choice& choice, LiveCollection& collection)
{
    std::vector<bool> send(m_feeds.size(), false);
    std::vector<bool> withdraw(m_feeds.size(), false);
    const bool convertChanged = choice.mozcConvert != m_mozcConvert;
    if (convertChanged) {
        SaveFeedMozcConvert(choice.mozcConvert);
        m_mozcConvert = choice.mozcConvert;
    }
    for (std::size_t i = 0; i < m_feeds.size(); ++i) {
        const std::string key = m_feeds[i]->Key();
        const bool on = choice.on.count(key) != 0;
        Kept& kept = m_kept[i];
        if (on != kept.on) {
            SaveFeedOn(key, on);
            kept.on = on;
            kept.deferred = false;
            // Switching starts afresh: a failure told before may be told once more.
            kept.said.clear();
            (on ? send : withdraw)[i] = true;
        } else if (on && convertChanged && key == kMozc) {
            send[i] = true;
        }
    }
    round(collection, send, withdraw);
}

void FeedSender::SendAll(LiveCollection& collection)
{
    std::vector<bool> send(m_feeds.size());
    for (std::size_t i = 0; i < m_feeds.size(); ++i)
        send[i] = m_kept[i].on;
    round(collection, send, std::vector<bool>(m_feeds.size(), false));
}

void FeedSender::SendIfChanged(LiveCollection& collection)
{
    // Each send stores the time it read the files at, and every change this
    // program makes is sent as it is made; so a file whose modification
    // time is not before that was changed by something else after the
    // files were read (an input method's export, a sync tool, a copy with
    // no input method on). A change in the same second sends once more.
    std::vector<bool> send(m_feeds.size());
    // A sentAt of 0 sends without looking at the files.
    for (std::size_t i = 0; i < m_feeds.size(); ++i)
        send[i] = m_kept[i].on && (m_kept[i].sentAt == 0 || ChangedSince(collection, m_kept[i].sentAt));
    round(collection, send, std::vector<bool>(m_feeds.size(), false));
}

void FeedSender::RetryDeferred(LiveCollection& collection)
{
    std::vector<bool> send(m_feeds.size());
    for (std::size_t i = 0; i < m_feeds.size(); ++i)
        send[i] = m_kept[i].on && m_kept[i].deferred;
    round(collection, send, std::vector<bool>(m_feeds.size(), false));
}

// The comparison is "not before" because both times are cut to seconds: with time 100, a file
// written at 100.7 shows 100 and may be newer than what was read.
bool FeedSender::ChangedSince(LiveCollection& collection, std::int64_t time)
{
    const LiveCollection::Files files = collection.CurrentFiles();
    for (const std::string& path : {files.kaoFile, files.bunruiFile, collection.Favorites().FileName()}) {
        struct stat status {};
        // A missing file holds nothing newer; the send itself says what it
        // cannot read.
        if (::stat(path.c_str(), &status) == 0 && status.st_mtim.tv_sec >= time)
            return true;
    }
    return false;
}

void FeedSender::round(LiveCollection& collection, const std::vector<bool>& send,
                       const std::vector<bool>& withdraw)
{
    std::vector<std::string> lines;
    // A feed that is on but not found is passed over without a message, and its sentAt stays as it
    // was.
    const auto found = [&](std::size_t i) { return send[i] && m_feeds[i]->Found(); };
    bool anySend = false;
    for (std::size_t i = 0; i < m_feeds.size(); ++i)
        anySend = anySend || found(i);
    // With nothing to do, round returns before it makes the folder or waits for the lock.
    if (!anySend && std::none_of(withdraw.begin(), withdraw.end(), [](bool w) { return w; }))
        return;

    // Another copy's round is waited for; one that hangs is not.
    FileLock lock(m_lockPath, FileLock::Access::Private);
    // The folder comes first because the lock file lies in it; err keeps the error of whichever
    // step failed.
    int err = MakeFolders(std::filesystem::path(m_lockPath).parent_path(), 0700);
    if (err == 0)
        err = lock.lockWithin(kLockWait);
    if (err != 0) {
        const std::string why = err == ETIMEDOUT ? std::string("別のニコリバが送り終わりません")
                                                 : FileError::fromErrno(err, m_lockPath).what();
        say(m_collectSaid, "入力メソッドへ送れませんでした: " + why, lines);
        // The same failure was told before, so the round ends quietly with nothing sent or
        // withdrawn.
        if (lines.empty())
            return;
        throw NikoribaError(lines.front());
    }

    for (std::size_t i = 0; i < m_feeds.size(); ++i) {
        if (!withdraw[i])
            continue;
        // Caught for each feed, so the other withdrawals and the sends still take place.
        try {
            m_feeds[i]->Withdraw();
        } catch (const NikoribaError& e) {
            say(m_kept[i].said,
                NameOf(m_feeds[i]->Key()) + " から辞書を取り除けませんでした: " + e.what(),
                lines);
        }
    }

    if (anySend) {
        // Taken before the files are read, so that a change made meanwhile is not missed. If
        // reading starts at 100, a file changes at 101 and the send ends at 103, storing 103 would
        // hide that change; storing 100 does not.
        const std::int64_t readAt = m_now();
        bool collected = false;
        FeedFaces faces;
        try {
            const LiveCollection::Files files = collection.CurrentFiles();
            faces = CollectFeedFaces(
                files.bunruiFile, files.kaoFile, files.format, collection.Favorites().Load());
            collected = true;
            m_collectSaid.clear();
        } catch (const NikoribaError& e) {
            say(m_collectSaid, std::string("入力メソッドへ送れませんでした: ") + e.what(), lines);
        }
        // Without the test of collected, a failed reading would send an empty list to every feed
        // found.
        for (std::size_t i = 0; collected && i < m_feeds.size(); ++i) {
            if (!found(i))
                continue;
            Kept& kept = m_kept[i];
            const std::string name = NameOf(m_feeds[i]->Key());
            try {
                const FeedReport report = m_feeds[i]->Send(faces.faces);
                // When a send is put off, the loop goes on without storing a new sentAt, and the
                // mark lets RetryDeferred pick the feed up.
                kept.deferred = report.deferred;
                if (report.deferred) {
                    say(kept.said, name + " の辞書ツールを閉じてください。閉じると送ります", lines);
                    continue;
                }
                SaveFeedSentAt(m_feeds[i]->Key(), readAt);
                kept.sentAt = readAt;
                kept.said.clear();
            } catch (const NikoribaError& e) {
                // A failed send is not one that was put off, so RetryDeferred leaves it alone;
                // sentAt is not moved on either.
                kept.deferred = false;
                say(kept.said, name + " に送れませんでした: " + e.what(), lines);
            }
        }
    }

    // Thrown only after every feed has had its turn, so an exception from here does not mean that
    // nothing was sent.
    if (!lines.empty()) {
        std::string message = lines.front();
        for (std::size_t i = 1; i < lines.size(); ++i)
            message += "\n" + lines[i];
        throw NikoribaError(message);
    }
}
