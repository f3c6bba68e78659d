/*
 * Drives FeedSender through its rounds (a choice, a send to all, a retry, the check at start) with
 * recording feeds in place of real input methods. Each feed writes to a log the fixture shares, so
 * counts run on when a test replaces the sender to imitate a restart. Choices and send times go
 * through a settings file in a temporary folder, and the clock is the fixture's own variable.
 * Tests set failures, deferrals or file times, run a round, then compare the logs, the stored
 * state and the message thrown.
 */
#include "core/feed/FeedSender.h"

#include "core/collection/LiveCollection.h"
#include "core/io/FileLock.h"
#include "core/io/NikoribaError.h"
#include "core/settings/Settings.h"
#include "tests/feed/RecordingFeed.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sys/stat.h>
#include <thread>

namespace {

using Faces = std::vector<FeedFace>;
using Keys = std::set<std::string>;

// The feeds are handed to the sender in this order, and the expected failure lines follow it:
// Mozc's before QuickPhrase's.
const char* const kKeys[] = {"Mozc", "QuickPhrase", "Anthy", "Skk"};
// The fake clock's start, in seconds. File times are set relative to it, so no test depends on the
// real time.
constexpr std::int64_t kStart = 2'000'000'000;

// The nanoseconds are zero so that a file can be given exactly the second of a send. A failed
// assertion here leaves only this helper, and the calling test runs on.
void setModified(const std::string& path, std::int64_t seconds)
{
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class FeedSenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
        // The fixture's members are built before SetUp runs, so the collection is constructed
        // while these files do not exist yet.
        writeBytes(bunruiPath, bunruiText({{"どうぶつ", {"ねこ", "いぬ"}}}));
        writeBytes(kaoPath, imeText({{"ねこ", "(=^・^=)"}, {"いぬ", "U・ｪ・U"}, {"ねこ", "ﾆｬｰ"}}));
        // Adding the favourite also makes the favourites file, which has to exist before its time
        // is set below.
        collection.Favorites().Add(Face::OfText("ﾆｬｰ", "ねこ", sjis("ねこ")));
        // Well before kStart, so that a send at kStart counts as newer than the files.
        for (const std::string& path : {bunruiPath, kaoPath, favoritesPath})
            setModified(path, kStart - 1000);
        for (const char* key : kKeys)
            logs[key] = std::make_shared<FeedLog>();
    }

    // A sender as at a start, on the store as it is now.
    std::unique_ptr<FeedSender> makeSender()
    {
        // New feeds around the same logs: a second sender adds to the counts of the first. The
        // clock reads the fixture's variable at each call, so a test moves time by changing now,
        // even for a sender already made.
        FeedSender::Feeds feeds;
        for (const char* key : kKeys)
            feeds.push_back(std::make_unique<RecordingFeed>(key, logs[key]));
        return std::make_unique<FeedSender>(
            std::move(feeds), dir.file("state/feeds"), [this] { return now; });
    }

    // The message of the round's failure, or empty when it went through.
    template<typename Round>
    static std::string failureOf(Round&& round)
    {
        // Only the program's own error type is caught; another exception fails the test.
        try {
            round();
        } catch (const NikoribaError& e) {
            return e.what();
        }
        return {};
    }

    std::map<std::string, std::size_t> sendCounts() const
    {
        // Feeds without a send are listed with 0, so a comparison of the whole map also catches a
        // send to the wrong feed.
        std::map<std::string, std::size_t> counts;
        for (const auto& [key, log] : logs)
            counts[key] = log->sendCount();
        return counts;
    }

    // The order of these members matters. They are built from top to bottom, and the paths need
    // dir, as the collection needs the paths. They are destroyed in reverse, so the environment
    // goes last.
    ScopedEnvironment environment{{"XDG_CONFIG_HOME", "XDG_STATE_HOME"}};
    TempDir dir;
    std::string bunruiPath = dir.file("Kao.bnr");
    std::string kaoPath = dir.file("Kao.txt");
    std::string favoritesPath = dir.file("state/favorites");
    LiveCollection collection{LiveCollection::Files{kaoPath, FaceFormat::Ime, bunruiPath},
                              "ja_JP",
                              dir.file("state/recent"),
                              favoritesPath};
    std::map<std::string, std::shared_ptr<FeedLog>> logs;
    std::int64_t now = kStart;
    // What a send of the untouched files must hold. ﾆｬｰ comes after (=^・^=) in the face file but
    // leads here as the favourite.
    const Faces filed{
        {"ねこ", "ﾆｬｰ", "どうぶつ"}, {"ねこ", "(=^・^=)", "どうぶつ"}, {"いぬ", "U・ｪ・U", "どうぶつ"}};
};

TEST_F(FeedSenderTest, TheChoiceAndTheSendTimesOutliveTheSender)
{
    auto sender = makeSender();
    for (const char* key : kKeys)
        EXPECT_FALSE(sender->IsOn(key)) << key << " on before it was chosen";
    // The conversion is set to the opposite of its default, so a lost value that fell back on the
    // default would be noticed.
    sender->Choose({{"Mozc", "Skk"}, !FeedMozcConvertByDefault}, collection);
    const std::string store = readBytes(dir.file("config/Kirinoha.conf"));
    EXPECT_NE(store.find("FeedMozc=1"), std::string::npos) << store;
    EXPECT_NE(store.find("FeedSkkSentAt=" + std::to_string(kStart)), std::string::npos) << store;

    // The clock moves on before the restart, so a send time of kStart can only have come from the
    // store. A feed never sent to reports 0.
    now += 60;
    sender = makeSender();
    for (const char* key : kKeys) {
        const bool chosen = std::string(key) == "Mozc" || std::string(key) == "Skk";
        EXPECT_EQ(sender->IsOn(key), chosen) << key;
        EXPECT_EQ(sender->SentAt(key), chosen ? kStart : 0) << key;
    }
    EXPECT_EQ(sender->MozcConvert(), !FeedMozcConvertByDefault);
    EXPECT_EQ(LoadFeedMozcConvert(), !FeedMozcConvertByDefault);
}

// Each choice sends only to the feeds it turns on, and takes our dictionary
// away from those it turns off; the others are left alone.
TEST_F(FeedSenderTest, ChoosingSendsToWhatItTurnsOnAndWithdrawsWhatItTurnsOff)
{
    auto sender = makeSender();
    // The counts are totals since the start of the test, not per step. Step 2 repeats the choice
    // of step 1 and must change nothing. Step 3 swaps Mozc for QuickPhrase: one withdrawal, one
    // new send, and Anthy stays at 1.
    const struct {
        Keys on;
        std::map<std::string, std::size_t> sends;
        std::map<std::string, int> withdrawals;
    } steps[] = {
        {{"Mozc"}, {{"Mozc", 1}, {"QuickPhrase", 0}, {"Anthy", 0}, {"Skk", 0}}, {}},
        {{"Mozc", "Anthy"}, {{"Mozc", 1}, {"QuickPhrase", 0}, {"Anthy", 1}, {"Skk", 0}}, {}},
        {{"Mozc", "Anthy"}, {{"Mozc", 1}, {"QuickPhrase", 0}, {"Anthy", 1}, {"Skk", 0}}, {}},
        {{"Anthy", "QuickPhrase"},
         {{"Mozc", 1}, {"QuickPhrase", 1}, {"Anthy", 1}, {"Skk", 0}},
         {{"Mozc", 1}}},
        {{},
         {{"Mozc", 1}, {"QuickPhrase", 1}, {"Anthy", 1}, {"Skk", 0}},
         {{"Mozc", 1}, {"QuickPhrase", 1}, {"Anthy", 1}}},
    };
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << step++);
        sender->Choose({s.on, sender->MozcConvert()}, collection);
        EXPECT_EQ(sendCounts(), s.sends);
        for (const char* key : kKeys) {
            const auto w = s.withdrawals.find(key);
            EXPECT_EQ(logs[key]->withdrawals, w == s.withdrawals.end() ? 0 : w->second) << key;
            EXPECT_EQ(sender->IsOn(key), s.on.count(key) != 0) << key;
        }
    }
    EXPECT_EQ(logs["Mozc"]->sends.front(), filed);
}

TEST_F(FeedSenderTest, ChangingTheConversionChoiceSendsToMozcAgain)
{
    auto sender = makeSender();
    sender->Choose({{"Mozc", "Anthy"}, FeedMozcConvertByDefault}, collection);
    // Only the conversion differs from the choice before, so Mozc goes to 2 sends and Anthy stays
    // at 1.
    sender->Choose({{"Mozc", "Anthy"}, !FeedMozcConvertByDefault}, collection);
    EXPECT_EQ(logs["Mozc"]->sendCount(), 2u);
    EXPECT_EQ(logs["Anthy"]->sendCount(), 1u);
    // Off, the choice is kept and nothing is sent.
    sender->Choose({{"Anthy"}, FeedMozcConvertByDefault}, collection);
    sender->Choose({{"Anthy"}, !FeedMozcConvertByDefault}, collection);
    EXPECT_EQ(logs["Mozc"]->sendCount(), 2u);
    EXPECT_EQ(LoadFeedMozcConvert(), !FeedMozcConvertByDefault);
}

// After an edit every feed on gets the collection as it is now, favourites
// first; one whose input method is not on this machine gets nothing.
TEST_F(FeedSenderTest, SendAllSendsTheFacesAsTheyAreNowToEveryFeedOn)
{
    auto sender = makeSender();
    sender->Choose({{"Mozc", "QuickPhrase", "Skk"}, sender->MozcConvert()}, collection);
    // Skk is still on but no longer found, so its count stays at the 1 from the choice above.
    logs["Skk"]->found = false;
    // いぬ now leads because its category comes first. A favourite moves ahead only within its own
    // reading.
    writeBytes(bunruiPath, bunruiText({{"どうぶつ", {"いぬ"}}, {"ねこ科", {"ねこ"}}}));
    now += 5;
    sender->SendAll(collection);
    const Faces moved{
        {"いぬ", "U・ｪ・U", "どうぶつ"}, {"ねこ", "ﾆｬｰ", "ねこ科"}, {"ねこ", "(=^・^=)", "ねこ科"}};
    for (const char* key : {"Mozc", "QuickPhrase"}) {
        ASSERT_EQ(logs[key]->sendCount(), 2u) << key;
        EXPECT_EQ(logs[key]->sends.back(), moved) << key;
        EXPECT_EQ(sender->SentAt(key), kStart + 5) << key;
    }
    EXPECT_EQ(logs["Skk"]->sendCount(), 1u);
    EXPECT_EQ(logs["Anthy"]->sendCount(), 0u);
}

// One feed's failure is one line naming it; the others still get theirs,
// and the same failure is not said again until a send went through.
TEST_F(FeedSenderTest, AFailureIsSaidOnceNamingTheFeedAndTheOthersStillGetTheirs)
{
    auto sender = makeSender();
    sender->Choose({{"Mozc", "QuickPhrase", "Anthy"}, sender->MozcConvert()}, collection);
    logs["QuickPhrase"]->failure = "ﾃﾞｨｽｸがいっぱいです";
    // Round 1 repeats the failure of round 0 and is silent, while round 2 has a new text and
    // speaks. In round 3 QuickPhrase's failure is old, so only Mozc is named. Round 4 goes through
    // for both, which is why round 5 may say an earlier text again, one line for each feed.
    const struct {
        std::string mozcFailure;
        std::string quickPhraseFailure;
        std::string said;
    } rounds[] = {
        {"", "ﾃﾞｨｽｸがいっぱいです", "fcitx5 QuickPhrase に送れませんでした: ﾃﾞｨｽｸがいっぱいです"},
        {"", "ﾃﾞｨｽｸがいっぱいです", ""},
        {"",
         "ﾌｧｲﾙへのｱｸｾｽが拒否されました",
         "fcitx5 QuickPhrase に送れませんでした: ﾌｧｲﾙへのｱｸｾｽが拒否されました"},
        {"壊れています", "ﾌｧｲﾙへのｱｸｾｽが拒否されました", "Mozc に送れませんでした: 壊れています"},
        {"", "", ""},
        {"壊れています",
         "ﾃﾞｨｽｸがいっぱいです",
         "Mozc に送れませんでした: 壊れています\nfcitx5 QuickPhrase に送れませんでした: ﾃﾞｨｽｸがいっぱいです"},
    };
    // Counts on from the send of the choice above; each round must add exactly one, whatever the
    // other feeds do.
    std::size_t anthySends = logs["Anthy"]->sendCount();
    int round = 0;
    for (const auto& r : rounds) {
        SCOPED_TRACE(testing::Message() << "round " << round++);
        logs["Mozc"]->failure = r.mozcFailure;
        logs["QuickPhrase"]->failure = r.quickPhraseFailure;
        EXPECT_EQ(failureOf([&] { sender->SendAll(collection); }), r.said);
        EXPECT_EQ(logs["Anthy"]->sendCount(), ++anthySends);
        EXPECT_EQ(logs["Anthy"]->sends.back(), filed);
    }
}

TEST_F(FeedSenderTest, AFailedWithdrawalIsSaidAndTheChoiceIsKept)
{
    auto sender = makeSender();
    sender->Choose({{"Skk", "Anthy"}, sender->MozcConvert()}, collection);
    logs["Skk"]->withdrawFailure = "ﾌｧｲﾙへのｱｸｾｽが拒否されました";
    // The error comes only after the round is done: Anthy, later in the choice than the failing
    // feed or not, has its withdrawal as well.
    EXPECT_EQ(failureOf([&] {
                  sender->Choose({{}, sender->MozcConvert()}, collection);
              }),
              "SKK から辞書を取り除けませんでした: ﾌｧｲﾙへのｱｸｾｽが拒否されました");
    EXPECT_EQ(logs["Anthy"]->withdrawals, 1);
    // A new sender reads the store, so this shows that the choice was written down despite the
    // failure.
    EXPECT_FALSE(makeSender()->IsOn("Skk"));
}

// A choice the store cannot keep sends nothing.
TEST_F(FeedSenderTest, AChoiceTheStoreCannotKeepSendsNothing)
{
    auto sender = makeSender();
    // Read at the sender's start; no longer a file now.
    ASSERT_EQ(::unlink(dir.file("config/Kirinoha.conf").c_str()), 0);
    // A folder in the place of the settings file makes the write fail.
    ASSERT_EQ(::mkdir(dir.file("config/Kirinoha.conf").c_str(), 0700), 0);
    EXPECT_EQ(failureOf([&] {
                  sender->Choose({{"Mozc"}, sender->MozcConvert()}, collection);
              }),
              "ｷｰ Nikoriba の作成に失敗しました");
    EXPECT_EQ(logs["Mozc"]->sendCount(), 0u);
    // The sender's own state must not run ahead of the store: what could not be kept does not
    // count as on.
    EXPECT_FALSE(sender->IsOn("Mozc"));
}

// A face file that cannot be read is one failure, said once, and nothing
// is sent.
TEST_F(FeedSenderTest, FacesThatCannotBeReadAreSaidOnce)
{
    auto sender = makeSender();
    sender->Choose({{"Mozc", "Anthy"}, sender->MozcConvert()}, collection);
    ASSERT_EQ(::unlink(kaoPath.c_str()), 0);
    // The faces are read once for the round, so the message speaks of the input methods as a whole
    // and names no feed.
    EXPECT_EQ(failureOf([&] { sender->SendAll(collection); }),
              "入力メソッドへ送れませんでした: ﾌｧｲﾙが見つかりません");
    EXPECT_EQ(failureOf([&] { sender->SendAll(collection); }), "");
    // The one send is that of the choice, made while the face file was still there.
    EXPECT_EQ(sendCounts()["Mozc"], 1u);
    EXPECT_EQ(sendCounts()["Anthy"], 1u);
}

// An input method that holds its lock (Mozc with its dictionary tool open)
// is told about once and tried again until the send goes through.
TEST_F(FeedSenderTest, ADeferredSendIsSaidOnceAndGoesThroughOnARetry)
{
    auto sender = makeSender();
    sender->Choose({{"Anthy"}, sender->MozcConvert()}, collection);
    // Two deferrals use up the choice below and the first retry, so the second retry is the one
    // that goes through.
    logs["Mozc"]->deferrals = 2;
    EXPECT_EQ(failureOf([&] {
                  sender->Choose({{"Mozc", "Anthy"}, sender->MozcConvert()}, collection);
              }),
              "Mozc の辞書ツールを閉じてください。閉じると送ります");
    EXPECT_TRUE(sender->AnyDeferred());
    // A deferred send is not a send: the time stays 0 until the faces have gone out.
    EXPECT_EQ(sender->SentAt("Mozc"), 0);
    now += 10;
    EXPECT_EQ(failureOf([&] { sender->RetryDeferred(collection); }), "");
    EXPECT_TRUE(sender->AnyDeferred());
    now += 10;
    EXPECT_EQ(failureOf([&] { sender->RetryDeferred(collection); }), "");
    EXPECT_FALSE(sender->AnyDeferred());
    ASSERT_EQ(logs["Mozc"]->sendCount(), 1u);
    EXPECT_EQ(logs["Mozc"]->sends.back(), filed);
    // The time is that of the retry that succeeded, 10 + 10 seconds after the choice.
    EXPECT_EQ(sender->SentAt("Mozc"), kStart + 20);
    // The retries went to the one deferred only.
    EXPECT_EQ(logs["Anthy"]->sendCount(), 1u);
    // With nothing deferred any more, a retry sends nothing.
    sender->RetryDeferred(collection);
    EXPECT_EQ(logs["Mozc"]->sendCount(), 1u);
}

// At start only a feed whose files changed since its last send, or that was
// never sent to, gets the faces.
TEST_F(FeedSenderTest, AtStartSendsOnlyWhatChangedSinceTheLastSend)
{
    makeSender()->Choose({{"Mozc", "Anthy"}, FeedMozcConvertByDefault}, collection);
    SaveFeedOn("Skk", true); // on, never sent
    // Send times are whole seconds, so a file changed in the very second of the send may have
    // changed after it. A time equal to kStart therefore counts as changed, and kStart - 1 does
    // not.
    const struct {
        const char* name;
        std::string path;
        std::int64_t modified;
        bool sends;
    } cases[] = {
        {"nothing changed", "", 0, false},
        {"face file, earlier", kaoPath, kStart - 1, false},
        {"face file", kaoPath, kStart + 30, true},
        {"category file", bunruiPath, kStart + 30, true},
        {"favourites", favoritesPath, kStart + 30, true},
        {"in the second of the send", bunruiPath, kStart, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts all three files back to an old time, so that only the file named by the case can
        // cause a send.
        for (const std::string& path : {bunruiPath, kaoPath, favoritesPath})
            setModified(path, kStart - 1000);
        if (!c.path.empty())
            setModified(c.path, c.modified);
        for (auto& [key, log] : logs)
            log->sends.clear();
        for (const char* key : {"Mozc", "Anthy"})
            SaveFeedSentAt(key, kStart);
        // Made after the times are saved, so that it starts from them as the program would.
        auto sender = makeSender();
        now = kStart + 60;
        sender->SendIfChanged(collection);
        // Skk gets its send in each case, even when no file changed, because its send time is 0.
        EXPECT_EQ(sendCounts(),
                  (std::map<std::string, std::size_t>{{"Mozc", std::size_t{c.sends}},
                                                      {"QuickPhrase", 0},
                                                      {"Anthy", std::size_t{c.sends}},
                                                      {"Skk", 1}}));
        // The round has just recorded a send to Skk. Without this reset the next case would no
        // longer find it never sent to.
        SaveFeedSentAt("Skk", 0);
        now = kStart;
    }
}

// A second copy's round waits for the first one's.
TEST_F(FeedSenderTest, ARoundWaitsForAnotherCopysRound)
{
    auto sender = makeSender();
    sender->Choose({{"Mozc"}, sender->MozcConvert()}, collection);
    // The same path makeSender gives the sender, so this lock stands for a second copy in the
    // middle of its round.
    auto other = std::make_unique<FileLock>(dir.file("state/feeds"), FileLock::Access::Private);
    ASSERT_EQ(other->lock(), 0);
    std::thread second([&] { sender->SendAll(collection); });
    // Gives the thread time to reach the lock. If it is slower than this the check below still
    // holds, so a busy machine cannot make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(logs["Mozc"]->sendCount(), 1u) << "sent while the other copy sent";
    // Letting go of the lock has to come before the join, which would otherwise wait for a round
    // that cannot start.
    other.reset();
    second.join();
    EXPECT_EQ(logs["Mozc"]->sendCount(), 2u);
}

} // namespace
