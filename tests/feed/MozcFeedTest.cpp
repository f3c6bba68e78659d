/*
 * Runs MozcFeed against a user_dictionary.db under a temporary home and compares the file byte by
 * byte. The helpers build the storage field by field with the ProtoWire writers, so unknown or
 * damaged fields can be put at chosen places. A test writes such bytes, calls Send or Withdraw,
 * then reads the file back raw and, where the entries matter, through MozcStorage::Parse. The
 * fixture points the environment at the temporary folder before a feed is made, and the lock tests
 * fork a child that holds Mozc's lock file.
 */
#include "core/feed/mozc/MozcFeed.h"

#include "core/feed/mozc/MozcStorage.h"
#include "core/feed/mozc/ProtoWire.h"
#include "core/io/NikoribaError.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The unknown argument holds fields that are already encoded; they go in raw after pos.
std::string entry(const std::string& key, const std::string& value, int pos, const std::string& unknown = {})
{
    std::string out;
    AppendProtoBytes(out, 1, key);
    AppendProtoBytes(out, 2, value);
    AppendProtoVarint(out, 5, static_cast<std::uint64_t>(pos));
    out += unknown;
    return out;
}

// Gives a whole storage field, so results can be joined with other fields to make a file. Entries
// are taken as bytes and not checked, which lets a test put a damaged one inside. The unknown
// fields go between id and name, where a rewrite in field order would move them.
std::string dictionary(std::uint64_t id, const std::string& name, const std::vector<std::string>& entries,
                       const std::string& unknown = {})
{
    std::string out;
    AppendProtoVarint(out, 1, id);
    out += unknown;
    AppendProtoBytes(out, 3, name);
    for (const std::string& e : entries)
        AppendProtoBytes(out, 4, e);
    // The wrapping comes last because the length prefix counts the finished dictionary.
    std::string field;
    AppendProtoBytes(field, 2, out);
    return field;
}

// A user's own dictionary, with fields this program does not know in the
// storage, the dictionary and an entry.
struct Fixture {
    // The pieces are kept apart so that a test can put our dictionary between them, after them or
    // nowhere, and state the expected file by joining strings.
    std::string head;   // version, an unknown varint, a fixed32
    std::string theirs; // the user's own dictionary, as a storage field
    std::string tail;   // an unknown length-delimited field after it
};

Fixture userFixture()
{
    Fixture f;
    AppendProtoVarint(f.head, 1, 1);
    AppendProtoVarint(f.head, 10, 0);                 // 2.28's storage_type
    // The tag byte is 15 * 8 + 5 = 125 = 0x7d; the four bytes after it are the value.
    f.head += std::string("\x7d\x01\x02\x03\x04", 5); // field 15, fixed32
    std::string dictUnknown;
    AppendProtoVarint(dictUnknown, 2, 0); // enabled: false written out
    AppendProtoVarint(dictUnknown, 6, 0); // syncable
    // Field 12 is written before 11, so code that sorted the fields of a kept entry would fail the
    // byte comparison.
    std::string entryUnknown;
    AppendProtoBytes(entryUnknown, 12, "ja");
    AppendProtoVarint(entryUnknown, 11, 1);
    f.theirs = dictionary(
        77, "ユーザー辞書 1", {entry("ねこ", "猫又", 1, entryUnknown), entry("いぬ", "犬", 1)}, dictUnknown);
    // The length is given because the value starts with a NUL, which would otherwise end the
    // string at once.
    AppendProtoBytes(f.tail, 99, std::string("\0\x01zz", 4));
    return f;
}

class MozcFeedTest : public ::testing::Test
{
protected:
    // Only the paths are worked out here. The folders are not made, because some tests check that
    // they are absent.
    void SetUp() override
    {
        ScopedEnvironment::set("HOME", m_dir.path());
        ScopedEnvironment::set("XDG_CONFIG_HOME", m_dir.file("config"));
        m_folder = m_dir.file("config/mozc");
        m_db = m_folder + "/user_dictionary.db";
    }

    // The results of mkdir are not looked at, so a test may call this again when the folders are
    // already there.
    void putFile(const std::string& bytes)
    {
        ::mkdir(m_dir.file("config").c_str(), 0700);
        ::mkdir(m_folder.c_str(), 0700);
        writeBytes(m_db, bytes);
    }

    ScopedEnvironment m_env{{"HOME", "XDG_CONFIG_HOME"}};
    TempDir m_dir;
    std::string m_folder;
    std::string m_db;
};

// One reading each in katakana, hiragana and half-width katakana, to show that Send folds them to
// one script.
const std::vector<FeedFace> kFaces = {
    {"ネコ", "(=^・^=)", "動物"},
    {"ねこ", "ฅ^•ω•^ฅ", "動物"},
    {"ﾜﾗｲ", "(^_^)", ""},
};

// What Send makes of kFaces in the default ranking: readings in hiragana, the category as the
// comment and 3 as pos. Ranking::Emoticon gives 15 instead.
const std::vector<MozcEntry> kEntries = {
    {"ねこ", "(=^・^=)", "動物", 3},
    {"ねこ", "ฅ^•ω•^ฅ", "動物", 3},
    {"わらい", "(^_^)", "", 3},
};

TEST_F(MozcFeedTest, SendKeepsEveryByteNotOursAndReplacesOursAlone)
{
    const Fixture f = userFixture();
    // Ours sits before the user's dictionary and differs from the new one in entries and pos. A
    // Send that moved it to the end would break the comparison of the bytes from theirs onward.
    const std::string old = dictionary(5, "ニコリバ", {entry("ふるい", "(古)", 15)});
    putFile(f.head + old + f.theirs + f.tail);

    MozcFeed feed;
    const FeedReport report = feed.Send(kFaces);
    EXPECT_EQ(report.sent, 3u);
    EXPECT_EQ(report.leftOut, 0u);
    EXPECT_FALSE(report.deferred);

    const std::string after = readBytes(m_db);
    std::optional<MozcStorage> storage = MozcStorage::Parse(after);
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->Entries("ニコリバ"), kEntries);
    EXPECT_EQ(storage->DictionaryId("ニコリバ"), 5u); // the id Mozc's tool knows it by
    // Ours stays where it was; everything else is the same bytes.
    const std::size_t at = after.find(f.theirs);
    // The offset is searched for, since the rewritten dictionary has another length and shifts
    // what follows.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(after.substr(0, f.head.size()), f.head);
    EXPECT_EQ(after.substr(at), f.theirs + f.tail);
    EXPECT_EQ(storage->Entries("ユーザー辞書 1").size(), 2u);

    // A new face, as a category edit gives: ours replaced again, the rest kept.
    std::vector<FeedFace> more = kFaces;
    more.push_back({"いぬ", "U・ᴥ・U", "動物"});
    EXPECT_EQ(feed.Send(more).sent, 4u);
    const std::string again = readBytes(m_db);
    storage = MozcStorage::Parse(again);
    ASSERT_TRUE(storage);
    std::vector<MozcEntry> expected = kEntries;
    expected.push_back({"いぬ", "U・ᴥ・U", "動物", 3});
    EXPECT_EQ(storage->Entries("ニコリバ"), expected);
    EXPECT_EQ(again.substr(again.find(f.theirs)), f.theirs + f.tail);

    feed.Withdraw();
    // Withdraw takes out the whole field, id included: the file is now as if ours had never been
    // in it.
    EXPECT_EQ(readBytes(m_db), f.head + f.theirs + f.tail);
}

TEST_F(MozcFeedTest, ANewDictionaryGoesLastWithAnIdOfItsOwn)
{
    const Fixture f = userFixture();
    putFile(f.head + f.theirs + f.tail);
    MozcFeed feed(MozcFeed::Ranking::Emoticon);
    feed.Send(kFaces);
    const std::string after = readBytes(m_db);
    ASSERT_EQ(after.substr(0, f.head.size() + f.theirs.size() + f.tail.size()), f.head + f.theirs + f.tail);
    const std::optional<MozcStorage> storage = MozcStorage::Parse(after);
    ASSERT_TRUE(storage);
    ASSERT_TRUE(storage->DictionaryId("ニコリバ"));
    EXPECT_NE(*storage->DictionaryId("ニコリバ"), 0u);
    // 77 is the id userFixture gives the user's own dictionary, so the new one must differ from
    // it.
    EXPECT_NE(*storage->DictionaryId("ニコリバ"), 77u);
    for (const MozcEntry& e : storage->Entries("ニコリバ"))
        EXPECT_EQ(e.pos, 15);
    // Nothing but id, name and entries: no syncable, no enabled.
    bool onlyKnown = true;
    // The text past the old bytes is what Send appended. The outer walk hands over its storage
    // field, the inner one goes through the dictionary's own fields: 1 is the id, 3 the name, 4 an
    // entry.
    const bool parsed = ForEachProtoField(
        after.substr(f.head.size() + f.theirs.size() + f.tail.size()), [&](const ProtoField& dict) {
            (void)ForEachProtoField(dict.payload, [&](const ProtoField& field) {
                onlyKnown = onlyKnown && (field.number == 1 || field.number == 3 || field.number == 4);
            });
        });
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(onlyKnown);
}

TEST_F(MozcFeedTest, FacesTheServerWouldDropAreLeftOut)
{
    // One byte over the limit; the face of 300 bytes further down is the longest that fits.
    const std::string longFace(301, 'x');
    const std::vector<FeedFace> faces = {
        {"猫", "(=^・^=)", ""},              // kanji in the reading
        {"ねこ", "a\tb", ""},                // TAB
        {"ねこ", "a\nb", ""},                // LF
        {"ねこ", "", ""},                    // empty
        {"ねこ", longFace, ""},              // too long
        {"ｎｅｋｏ", "(ΦωΦ)", "猫\t科"},     // full-width ASCII made ASCII; a category with TAB unsaid
        {"ねこ", std::string(300, 'y'), ""}, // 300 bytes still fit
        {"ネコ", "(ΦωΦ)", ""},
        {"ねこ", "(ΦωΦ)", "重複"}, // the same reading and face again
    };
    MozcFeed feed;
    const FeedReport report = feed.Send(faces);
    // Of nine faces five are left out and three sent. The ninth repeats a reading and face already
    // taken and is in neither count: 5 + 3 + 1 = 9.
    EXPECT_EQ(report.leftOut, 5u);
    EXPECT_EQ(report.sent, 3u);
    const std::optional<MozcStorage> storage = MozcStorage::Parse(readBytes(m_db));
    ASSERT_TRUE(storage);
    // An unusable category costs only the comment, not the face. Of the two equal faces the first
    // wins, so 重複 does not appear.
    const std::vector<MozcEntry> expected = {
        {"neko", "(ΦωΦ)", "", 3},
        {"ねこ", std::string(300, 'y'), "", 3},
        {"ねこ", "(ΦωΦ)", "", 3},
    };
    EXPECT_EQ(storage->Entries("ニコリバ"), expected);
}

// A full disk leaves the user's file as it was, and no temporary file.
TEST_F(MozcFeedTest, AFullDiskLeavesTheFileAsItWas)
{
    const Fixture f = userFixture();
    putFile(f.head + f.theirs + f.tail);
    MozcFeed().Send(kFaces);
    const std::string before = readBytes(m_db);
    std::vector<FeedFace> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({"ねこ", "face" + std::to_string(i), ""});
    {
        // The limit is the file's present size. The new file needs 200 entries where the old one
        // has three of ours, so writing it must run into the limit.
        FileSizeLimit limit(static_cast<rlim_t>(before.size()));
        EXPECT_THROW(MozcFeed().Send(many), NikoribaError);
    }
    EXPECT_EQ(readBytes(m_db), before);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        left.push_back(entry.path().filename().string());
    // Comparing names rather than a count shows what was left behind, a lock file included.
    EXPECT_EQ(left, std::vector<std::string>{"user_dictionary.db"});
}

TEST_F(MozcFeedTest, ADamagedFileIsLeftAsItWas)
{
    const Fixture f = userFixture();
    // The tags can be worked out as field * 8 + wire type. 0x12 is field 2 with a length, and 0x7f
    // announces 127 bytes where three follow; 0x0f is field 1 with type 7; 0x13 opens group 2. The
    // damaged entry announces five bytes and has two. The varint runs to eleven bytes, while 64
    // bits take at most ten. Literals are split before "ab" because a hex escape would swallow
    // those letters as digits.
    const std::vector<std::string> damaged = {
        f.head + f.theirs.substr(0, f.theirs.size() - 1), // cut short
        f.head + std::string("\x12\x7f", 2) + "abc",      // length past the end
        f.head + std::string("\x0f", 1),                  // wire type 7
        f.head
            + dictionary(3,
                         "壊れた",
                         {std::string("\x0a\x05"
                                      "ab",
                                      4)}),                                  // a damaged entry inside
        std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12), // an endless varint
        std::string("\x13\x08\x01", 3),                                      // a group with no end
    };
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        putFile(bytes);
        MozcFeed feed;
        try {
            feed.Send(kFaces);
            ADD_FAILURE() << "sent into a damaged file";
        } catch (const NikoribaError& e) {
            // The wording is checked because a held lock or a failed write gives a NikoribaError
            // too.
            EXPECT_NE(std::string(e.what()).find("壊れている"), std::string::npos) << e.what();
        }
        EXPECT_THROW(feed.Withdraw(), NikoribaError);
        EXPECT_EQ(readBytes(m_db), bytes);
    }
}

TEST_F(MozcFeedTest, TheFolderIsMadeOnlyBySend)
{
    MozcFeed feed;
    EXPECT_EQ(MozcFeed::ProfileFolder(), m_folder);
    (void)feed.Found();
    EXPECT_NE(feed.Where().find(m_db), std::string::npos);
    // With no file there is nothing to take out: Withdraw must neither throw nor make the folder.
    // The check after it covers the earlier calls as well.
    feed.Withdraw();
    EXPECT_FALSE(exists(m_dir.file("config")));
    feed.Send(kFaces);
    EXPECT_TRUE(exists(m_db));
    // Nothing of the lock or the temporary file is left.
    EXPECT_FALSE(exists(m_folder + "/.user_dictionary.db.lock"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_folder))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(MozcFeedTest, TheOldFolderWinsWhereItExists)
{
    ::mkdir(m_dir.file(".mozc").c_str(), 0700);
    // An empty .mozc in the home is enough to win over the folder below XDG_CONFIG_HOME, for
    // ProfileFolder and for Send alike.
    EXPECT_EQ(MozcFeed::ProfileFolder(), m_dir.file(".mozc"));
    MozcFeed().Send(kFaces);
    EXPECT_TRUE(exists(m_dir.file(".mozc/user_dictionary.db")));
    EXPECT_FALSE(exists(m_folder));
}

TEST_F(MozcFeedTest, EachWriteMovesTheTimeToAnotherSecond)
{
    MozcFeed feed;
    feed.Send(kFaces);
    struct stat first {};
    ASSERT_EQ(::stat(m_db.c_str(), &first), 0);
    std::vector<FeedFace> more = kFaces;
    more.push_back({"いぬ", "U・ᴥ・U", ""});
    feed.Send(more);
    struct stat second {};
    ASSERT_EQ(::stat(m_db.c_str(), &second), 0);
    // Only whole seconds are compared. Two quick sends would usually fall in the same second, and
    // a reader that looks at seconds alone would miss the second write.
    EXPECT_NE(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
}

// Holds Mozc's lock from a child process as Mozc's dictionary tool does,
// until told to let go (or for a while).
class MozcToolLock
{
public:
    MozcToolLock(const std::string& lockPath, std::chrono::milliseconds hold = std::chrono::hours(1))
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        // The child leaves by _exit on each path, so it does not run the test program's exit
        // handlers or flush its buffers a second time.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            ::chmod(lockPath.c_str(), 0600);
            // The file is made writable just before, since one left at 0400 could not be opened
            // for writing; it goes back to 0400 once locked.
            const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
            struct flock command {};
            command.l_type = F_WRLCK;
            command.l_whence = SEEK_SET;
            if (fd < 0 || ::fcntl(fd, F_SETLK, &command) != 0)
                ::_exit(1);
            ::chmod(lockPath.c_str(), 0400);
            if (::write(ready[1], "x", 1) != 1)
                ::_exit(1);
            // Closing the parent's end wakes the poll by hang-up, which works because the child
            // closed its own copy of that end. The default hour is 3600000 ms, over the bound, and
            // so waits without a timeout; 300 ms is passed as it is.
            pollfd p{release[0], POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(hold.count() > 1000000 ? -1 : hold.count()));
            ::close(fd);
            ::unlink(lockPath.c_str());
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char c = 0;
        // Blocks until the child has the lock or has exited. The parent's write end must be closed
        // first, or a failed child would leave this read waiting for ever.
        m_held = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~MozcToolLock() { release(); }
    bool held() const { return m_held; }
    // Waits for the child to end, so the lock is gone on return. The pid is then cleared, which
    // makes the destructor's second call do nothing.
    void release()
    {
        if (m_pid <= 0)
            return;
        ::close(m_release);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_held = false;
};

TEST_F(MozcFeedTest, WhileMozcsToolHoldsTheLockNothingIsWritten)
{
    const Fixture f = userFixture();
    putFile(f.head + f.theirs);
    MozcToolLock tool(m_folder + "/.user_dictionary.db.lock");
    ASSERT_TRUE(tool.held());
    MozcFeed feed;
    const FeedReport report = feed.Send(kFaces);
    EXPECT_TRUE(report.deferred);
    EXPECT_EQ(report.sent, 0u);
    EXPECT_EQ(readBytes(m_db), f.head + f.theirs);
    // Send reports a held lock as deferred, whereas Withdraw throws.
    EXPECT_THROW(feed.Withdraw(), NikoribaError);

    tool.release();
    const FeedReport later = feed.Send(kFaces);
    EXPECT_FALSE(later.deferred);
    EXPECT_EQ(MozcStorage::Parse(readBytes(m_db))->Entries("ニコリバ"), kEntries);
}

TEST_F(MozcFeedTest, ASendWaitsForAShortHoldToEnd)
{
    // Makes the folder, where the child needs to create its lock file. An empty file counts as a
    // storage without dictionaries.
    putFile({});
    // Another copy of the program in the middle of its own send.
    MozcToolLock other(m_folder + "/.user_dictionary.db.lock", std::chrono::milliseconds(300));
    ASSERT_TRUE(other.held());
    const auto start = std::chrono::steady_clock::now();
    const FeedReport report = MozcFeed().Send(kFaces);
    EXPECT_FALSE(report.deferred);
    // The clock starts after the child began its 300 ms, so a little less than that is accepted.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(MozcStorage::Parse(readBytes(m_db))->Entries("ニコリバ"), kEntries);
}

} // namespace
