/*
 * Checks the list of favourite faces against real files in a temporary folder: its order, what
 * counts as the same entry, the escaped format, damaged files, refused entries, the limit, failing
 * writes and two copies at work. The checks mostly build a fresh FavoriteFaces on the same path,
 * so what they see has gone through the file and not an object's memory. An entry is a face with
 * its reading in two forms, UTF-8 text and the bytes a category file holds. A change returns the
 * new list, and what cannot be kept or written is thrown.
 */
#include "core/state/FavoriteFaces.h"

#include "core/io/FileError.h"
#include "core/io/NikoribaError.h"
#include "core/kaofile/Face.h"
#include "core/state/RecentFaces.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StateFileFailures.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <thread>

namespace {

using Entry = Face;
using Entries = std::vector<Entry>;

const std::string kHeader = "# nikoriba favorite faces 1\n";
// ねこ and いぬ as Shift_JIS, as a category file holds them, and ねこ as the
// file writes it.
const std::string kNeko = "\x82\xCB\x82\xB1";
const std::string kInu = "\x82\xA2\x82\xCA";
// In the filed form a byte above ASCII takes four characters, a backslash, an x and two upper-case
// hex digits, so the four bytes of kNeko become sixteen characters.
const std::string kNekoLine = "\\x82\\xCB\\x82\\xB1";

struct Step {
    bool add; // else remove
    Entry entry;
};

struct OrderCase {
    const char* name;
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
    std::vector<Step> steps;
    Entries expected;
};

class FavoriteFacesOrderTest : public testing::TestWithParam<OrderCase>
{};

// Each change answers with the list the file holds, and another copy of the
// program (a fresh object) reads the same list in the same order.
TEST_P(FavoriteFacesOrderTest, OldestFirstAndSurvivesARestart)
{
    TempDir dir;
    const std::string path = dir.file("favorites");
    FavoriteFaces favorites(path);
    for (const Step& step : GetParam().steps) {
        // The change goes through one long-lived object while the check reads with a new one, so a
        // list kept only in memory, or a return value differing from the file, would show here.
        const Entries returned = step.add ? favorites.Add(step.entry) : favorites.Remove(step.entry);
        EXPECT_EQ(returned, FavoriteFaces(path).Load()) << "after " << step.entry.kao;
        // After an add the entry has to be there and after a remove it has to be gone, also when
        // the step changed nothing, so step.add is the expected answer.
        EXPECT_EQ(FavoriteFaces(path).Contains(step.entry), step.add) << step.entry.kao;
    }
    EXPECT_EQ(FavoriteFaces(path).Load(), GetParam().expected);
    for (const Entry& entry : GetParam().expected)
        EXPECT_TRUE(FavoriteFaces(path).Contains(entry)) << entry.kao;
}

const Entry kA{"(=^・^=)", "ねこ", kNeko};
const Entry kB{"ﾆｬｰ", "ねこ", kNeko};
const Entry kC{"(U^ω^)", "いぬ", kInu};
const Entry kAUnderInu{kA.kao, "いぬ", kInu};

// An entry is told apart by its face bytes and its reading together, and a new one goes to the
// end. In RemoveTakesOutThatReadingOnly the list grows to kA, kAUnderInu, kB; removing kA leaves
// kAUnderInu, kB, though the face is the same. In UnfileableReadingsByText the third add matches
// the first by its text, so the list stays at two. In the look-alike case the text that was added
// first is the one kept.
INSTANTIATE_TEST_SUITE_P(
    Favorites, FavoriteFacesOrderTest,
    testing::Values(
        OrderCase{"AddedOrder", {{true, kC}, {true, kA}, {true, kB}}, {kC, kA, kB}},
        OrderCase{"AddingAgainKeepsThePlace", {{true, kA}, {true, kB}, {true, kA}}, {kA, kB}},
        OrderCase{"SameFaceUnderAnotherReadingIsAnother", {{true, kA}, {true, kAUnderInu}}, {kA, kAUnderInu}},
        OrderCase{"RemoveTakesOutThatReadingOnly",
                  {{true, kA}, {true, kAUnderInu}, {true, kB}, {false, kA}},
                  {kAUnderInu, kB}},
        OrderCase{
            "AddedAgainAfterRemovingGoesLast", {{true, kA}, {true, kB}, {false, kA}, {true, kA}}, {kB, kA}},
        OrderCase{"RemovingWhatIsNotListed", {{true, kA}, {false, kB}, {false, kAUnderInu}}, {kA}},
        // The filed form decides: a Mozc reading spelt with the look-alike
        // files as the same reading.
        OrderCase{"ReadingTextOfAFiledReadingNotCompared",
                  {{true, {"a", "わ〜い", "\x82\xED\x81\x60\x82\xA2"}},
                   {true, {"a", "わ～い", "\x82\xED\x81\x60\x82\xA2"}}},
                  {{"a", "わ〜い", "\x82\xED\x81\x60\x82\xA2"}}},
        // Readings that cannot be filed differ by their text.
        OrderCase{"UnfileableReadingsByText",
                  {{true, {"a", "ʕ•ᴥ•ʔ", ""}}, {true, {"a", "ゔぁ", ""}}, {true, {"a", "ʕ•ᴥ•ʔ", ""}}},
                  {{"a", "ʕ•ᴥ•ʔ", ""}, {"a", "ゔぁ", ""}}},
        OrderCase{"WithoutReading", {{true, {"a"}}, {true, kA}, {true, {"a"}}}, {{"a"}, kA}},
        OrderCase{"FacesComparedAsBytes",
                  {{true, {"が", "が", "\x82\xAA"}}, {true, {"か\u3099", "が", "\x82\xAA"}}},
                  {{"が", "が", "\x82\xAA"}, {"か\u3099", "が", "\x82\xAA"}}}),
    [](const testing::TestParamInfo<OrderCase>& test) { return std::string(test.param.name); });

TEST(FavoriteFaces, AddingWhatIsListedWritesNothing)
{
    TempDir dir;
    const std::string path = dir.file("favorites");
    FavoriteFaces(path).Add(kA);
    // Inode numbers are compared because a write puts a new file in place of the old one; the
    // contents alone would not show a needless rewrite.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    FavoriteFaces(path).Add(kA);
    FavoriteFaces(path).Remove(kB);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";

    // Nor is a file made for a list that stays empty.
    FavoriteFaces(dir.file("none/favorites")).Remove(kA);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{".favorites.lock", "favorites"}));
}

struct EscapeCase {
    const char* name;
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
    Entry entry;
    std::string line; // as the file holds it
};

class FavoriteFacesEscapeTest : public testing::TestWithParam<EscapeCase>
{};

// Compares the exact bytes as well as the entries read back, since a writer and a reader that are
// wrong in the same way would still agree with each other.
TEST_P(FavoriteFacesEscapeTest, OneLineEachAndBackAsGiven)
{
    TempDir dir;
    const std::string path = dir.file("favorites");
    const Entry before{"前", "ねこ", kNeko};
    FavoriteFaces(path).Add(before);
    FavoriteFaces(path).Add(GetParam().entry);
    EXPECT_EQ(readBytes(path), kHeader + "前\tねこ\t" + kNekoLine + "\n" + GetParam().line + "\n");
    EXPECT_EQ(FavoriteFaces(path).Load(), (Entries{before, GetParam().entry}));
    EXPECT_TRUE(FavoriteFaces(path).Contains(GetParam().entry));
}

// ソ is 0x83 0x5C: the first byte is written in hex, the second, being a backslash, as two
// backslashes. A zero byte is written as it is, and the length 5 given to std::string keeps it,
// where a plain literal would end. A reading that cannot be filed leaves an empty third field
// behind its tab, while an entry without a reading is the face alone, with no tab.
INSTANTIATE_TEST_SUITE_P(
    Favorites, FavoriteFacesEscapeTest,
    testing::Values(
        EscapeCase{"ShiftJisReading", {"(=^・^=)", "ねこ", kNeko}, "(=^・^=)\tねこ\t" + kNekoLine},
        // ソ ends in 0x5C, the backslash.
        EscapeCase{"TrailByteBackslash", {"a", "ソ", "\x83\x5C"}, "a\tソ\t\\x83\\\\"},
        EscapeCase{
            "TabInFace", {"(\t^_^)", "かお", "\x82\xA9\x82\xA8"}, "(\\t^_^)\tかお\t\\x82\\xA9\\x82\\xA8"},
        EscapeCase{"BackslashInFace", {"\\(^o^)/", "n", "n"}, "\\\\(^o^)/\tn\tn"},
        EscapeCase{"LineBreaksInFace", {"上\r\n下\n", "n", "n"}, "上\\r\\n下\\n\tn\tn"},
        EscapeCase{"EscapesInEveryField",
                   {"\t\\\r\n", "a\tb\\\n", std::string("\t\r\n\\\0", 5)},
                   "\\t\\\\\\r\\n\ta\\tb\\\\\\n\t\\t\\r\\n\\\\" + std::string(1, '\0')},
        EscapeCase{"LooksLikeEscapes", {"\\t", "\\x82", "\\x82"}, "\\\\t\t\\\\x82\t\\\\x82"},
        EscapeCase{"CannotBeFiled", {"a", "\U0001F431", ""}, "a\t\U0001F431\t"},
        EscapeCase{"WithoutReading", {"\\n"}, "\\\\n"},
        EscapeCase{"LooksLikeTheHeader", {"# nikoriba favorite faces 1"}, "# nikoriba favorite faces 1"}),
    [](const testing::TestParamInfo<EscapeCase>& test) { return std::string(test.param.name); });

struct DamagedCase {
    const char* name;
    friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
};

class FavoriteFacesDamagedTest : public testing::TestWithParam<DamagedCase>
{};

// Reading a damaged file neither fails nor repairs it. The next add starts from an empty list, so
// the old bytes go and kA stands alone.
TEST_P(FavoriteFacesDamagedTest, ReadsAsEmptyAndIsReplacedAtTheNextChange)
{
    TempDir dir;
    const std::string path = dir.file("favorites");
    writeBytes(path, GetParam().bytes);
    EXPECT_EQ(FavoriteFaces(path).Load(), Entries{});
    EXPECT_FALSE(FavoriteFaces(path).Contains(kA));
    EXPECT_EQ(readBytes(path), GetParam().bytes) << "reading changed the file";
    EXPECT_EQ(FavoriteFaces(path).Add(kA), Entries{kA});
    EXPECT_EQ(readBytes(path), kHeader + "(=^・^=)\tねこ\t" + kNekoLine + "\n");
}

// One bad line spoils the whole file. CutShort has a complete line a, but b lacks its line feed,
// so neither is read. RawByteInFiledForm holds the bytes of kNeko unescaped, and FaceTooLong is
// one byte over MaxFaceBytes.
INSTANTIATE_TEST_SUITE_P(
    Favorites, FavoriteFacesDamagedTest,
    testing::Values(DamagedCase{"Empty", ""}, DamagedCase{"NoHeader", "a\tねこ\t" + kNekoLine + "\n"},
                    DamagedCase{"RecentFile", "# nikoriba recent faces 2\na\tねこ\t" + kNekoLine + "\n"},
                    DamagedCase{"OtherVersion", "# nikoriba favorite faces 2\na\n"},
                    DamagedCase{"CutShort", kHeader + "a\nb"},
                    DamagedCase{"UnknownEscape", kHeader + "a\\q\n"},
                    DamagedCase{"RawByteInFiledForm", kHeader + "a\tねこ\t" + kNeko + "\n"},
                    DamagedCase{"ReadingWithoutFiledForm", kHeader + "a\tねこ\n"},
                    DamagedCase{"NotUtf8", kHeader + "\x82\xA0\n"},
                    DamagedCase{"FaceTooLong",
                                kHeader + std::string(FaceListFile::MaxFaceBytes + 1, 'x') + "\n"}),
    [](const testing::TestParamInfo<DamagedCase>& test) { return std::string(test.param.name); });

// An explicit add reports what it cannot keep, instead of keeping less.
struct RefusedCase {
    const char* name;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
    Entry entry;
};

class FavoriteFacesRefusedTest : public testing::TestWithParam<RefusedCase>
{};

TEST_P(FavoriteFacesRefusedTest, IsReportedAndWritesNothing)
{
    TempDir dir;
    const std::string path = dir.file("favorites");
    FavoriteFaces(path).Add(kA);
    const std::string before = readBytes(path);
    try {
        FavoriteFaces(path).Add(GetParam().entry);
        ADD_FAILURE() << "no error";
    } catch (const NikoribaError& e) {
        EXPECT_STREQ(e.what(), "この顔文字はお気に入りに追加できません");
    }
    EXPECT_EQ(readBytes(path), before);
}

// The face must be non-empty UTF-8 within MaxFaceBytes, the reading text UTF-8 within
// MaxYomiBytes, and a filed form needs its text. An entry that breaks one of these is refused
// whole, not stored without its reading.
INSTANTIATE_TEST_SUITE_P(
    Favorites, FavoriteFacesRefusedTest,
    testing::Values(
        RefusedCase{"EmptyFace", {"", "ねこ", kNeko}}, RefusedCase{"FaceNotUtf8", {"\xFF(x)", "ねこ", kNeko}},
        RefusedCase{"FaceTooLong", {std::string(FaceListFile::MaxFaceBytes + 1, 'x'), "ねこ", kNeko}},
        RefusedCase{"ReadingNotUtf8", {"a", kNeko, kNeko}},
        RefusedCase{"FiledFormWithoutText", {"a", "", kNeko}},
        RefusedCase{"ReadingTooLong", {"a", std::string(FaceListFile::MaxYomiBytes + 1, 'n'), "n"}}),
    [](const testing::TestParamInfo<RefusedCase>& test) { return std::string(test.param.name); });

std::string numberedFile(std::size_t count)
{
    std::string text = kHeader;
    for (std::size_t n = 0; n < count; ++n)
        text += "f" + std::to_string(n) + "\n";
    return text;
}

TEST(FavoriteFaces, HoldsAThousandAndRefusesMore)
{
    TempDir dir;
    const std::string path = dir.file("favorites");
    writeBytes(path, numberedFile(FavoriteFaces::Limit));
    ASSERT_EQ(FavoriteFaces(path).Load().size(), FavoriteFaces::Limit);
    try {
        // The limit concerns new entries: this add is refused, while below f0 can be added again
        // to the full list because it is already in it.
        FavoriteFaces(path).Add({"new"});
        ADD_FAILURE() << "no error";
    } catch (const NikoribaError& e) {
        EXPECT_STREQ(e.what(), "お気に入りは 1000 件までです");
    }
    EXPECT_EQ(readBytes(path), numberedFile(FavoriteFaces::Limit));
    // One listed already is no new one; one taken out makes room.
    EXPECT_EQ(FavoriteFaces(path).Add({"f0"}).size(), FavoriteFaces::Limit);
    FavoriteFaces(path).Remove({"f0"});
    EXPECT_EQ(FavoriteFaces(path).Add({"new"}).back(), Entry{"new"});

    // A longer file is read up to the limit.
    writeBytes(path, numberedFile(FavoriteFaces::Limit + 5));
    // The file holds f0 to f1004; the first thousand are taken and the five at the end left out,
    // so the last one read is f999.
    const Entries read = FavoriteFaces(path).Load();
    ASSERT_EQ(read.size(), FavoriteFaces::Limit);
    EXPECT_EQ(read.back(), Entry{"f999"});
}

class FavoriteFacesWriteFailureTest : public testing::TestWithParam<StateWriteFailure>
{};

// The list holds kA before writing is made to fail, so adding kB and removing kA would both change
// it and have to write. Adding kA again or removing kB would pass without touching the file.
TEST_P(FavoriteFacesWriteFailureTest, ThrowsAndLeavesTheFile)
{
    TempDir dir;
    const std::string folder = dir.file("state");
    const std::string path = folder + "/favorites";
    FavoriteFaces favorites(path);
    favorites.Add(kA);
    if (expectWritesFail(
            GetParam(), folder, path, {[&] { favorites.Add(kB); }, [&] { favorites.Remove(kA); }})) {
        EXPECT_EQ(favorites.Load(), Entries{kA});
    }
}

INSTANTIATE_TEST_SUITE_P(Favorites, FavoriteFacesWriteFailureTest, testing::ValuesIn(stateWriteFailures()),
                         [](const testing::TestParamInfo<StateWriteFailure>& test) {
                             return std::string(test.param.name);
                         });

// The two lists share a format but not a file: neither reads the other's.
TEST(FavoriteFaces, DefaultPathIsBesideTheRecentFaces)
{
    const ScopedEnvironment environment({"XDG_STATE_HOME", "HOME"});
    ScopedEnvironment::set("XDG_STATE_HOME", "/s");
    EXPECT_EQ(FavoriteFaces::DefaultPath(), "/s/nikoriba/favorites");
    // A relative XDG_STATE_HOME does not count, as the XDG rules ask for absolute paths, so the
    // folder comes from HOME.
    ScopedEnvironment::set("XDG_STATE_HOME", "relative");
    ScopedEnvironment::set("HOME", "/h");
    EXPECT_EQ(FavoriteFaces::DefaultPath(), "/h/.local/state/nikoriba/favorites");

    TempDir dir;
    FavoriteFaces(dir.file("favorites")).Add(kA);
    // The copy is well-formed apart from its first line, so it is the header that makes the recent
    // list read it as empty.
    std::filesystem::copy_file(dir.file("favorites"), dir.file("recent"));
    EXPECT_EQ(RecentFaces(dir.file("recent")).Load(), Entries{});
}

TEST(FavoriteFaces, KeepsWhatAnotherCopyAdded)
{
    TempDir dir;
    const std::string path = dir.file("favorites");
    // Both objects exist before the first change. Were a list loaded once and kept, second would
    // write kB alone and lose kA.
    FavoriteFaces first(path);
    FavoriteFaces second(path);
    first.Add(kA);
    EXPECT_EQ(second.Add(kB), (Entries{kA, kB}));
    EXPECT_EQ(first.Remove(kA), (Entries{kB}));
    EXPECT_EQ(second.Add(kC), (Entries{kB, kC}));
}

// Two copies adding at the same moment: each add works on the file as it is
// under the lock, so neither copy's favourites are lost, each add shows all
// that copy added so far, and each copy's stay in the order it added them.
TEST(FavoriteFaces, KeepsWhatCopiesAddAtOnce)
{
    // Many durable writes: a tmpfs makes them cheap.
    const TempDir dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    const std::string path = dir.file("favorites");
    constexpr int kCopies = 2;
    // The two copies add 400 entries in all, below the limit of 1000, so no add may be refused.
    constexpr int kEach = 200;
    const auto entryOf = [](int copy, int n) {
        return Entry{"(" + std::to_string(copy) + "-" + std::to_string(n) + ")", "ねこ", kNeko};
    };
    // The first of its own favourites an add of each copy did not show.
    std::vector<std::string> missing(kCopies);
    std::vector<std::thread> copies;
    for (int copy = 0; copy < kCopies; ++copy) {
        // copy is captured by value since the loop goes on changing it. The rest is shared by
        // reference and outlives the threads, which are joined below; each thread writes only its
        // own element of missing, so that needs no lock.
        copies.emplace_back([&, copy] {
            FavoriteFaces own(path);
            for (int n = 0; n < kEach; ++n) {
                const Entries shown = own.Add(entryOf(copy, n));
                // After its add number n a copy looks for its entries 0 to n in the list returned.
                // The first one missing is kept for the message and ends the search, also for
                // later adds.
                for (int earlier = 0; earlier <= n && missing[copy].empty(); ++earlier) {
                    if (!FavoriteFaces::Contains(shown, entryOf(copy, earlier)))
                        missing[copy] = entryOf(copy, earlier).kao + " after adding " + entryOf(copy, n).kao;
                }
            }
        });
    }
    for (std::thread& copy : copies)
        copy.join();
    for (int copy = 0; copy < kCopies; ++copy)
        EXPECT_EQ(missing[copy], "") << "copy " << copy;

    const Entries kept = FavoriteFaces(path).Load();
    EXPECT_EQ(kept.size(), static_cast<std::size_t>(kCopies * kEach));
    for (int copy = 0; copy < kCopies; ++copy) {
        std::vector<std::string> own;
        for (const Entry& entry : kept) {
            // The copies' entries lie mixed in the file, so each copy's are picked out by prefix.
            // An entry whose reading was lost is passed over and then shows as a gap against
            // expected.
            if (entry.kao.starts_with("(" + std::to_string(copy) + "-") && entry.yomi == kNeko)
                own.push_back(entry.kao);
        }
        std::vector<std::string> expected;
        for (int n = 0; n < kEach; ++n)
            expected.push_back(entryOf(copy, n).kao);
        EXPECT_EQ(own, expected) << "copy " << copy;
    }
}

} // namespace
