/*
 * Edits real category files in temporary directories and compares the bytes, the returned list and
 * the outcome with what is expected. The broadest test writes the same random text to two files,
 * edits one through BunruiCollection and the other through single store calls, and wants equal
 * bytes. Fixed cases add what one random edit cannot show: two collections open on one file,
 * thousands of readings, replacement of the file and failing writes. Two tables of Shift_JIS names
 * check which names are accepted and which count as the same. Collections opened on one path share
 * nothing here but the file itself.
 */
#include "core/bunrui/BunruiCollection.h"

#include "core/ini/IniFile.h"
#include "core/ini/IniWriteError.h"
#include "core/io/FileLock.h"
#include "core/kaofile/CommonUtil.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <sys/stat.h>

namespace {

using Names = std::vector<std::string>;
using Outcome = BunruiCollection::Outcome;
// The catch-all category: readings of a deleted category go here, and it can be neither deleted,
// renamed nor moved.
const std::string kSonota = SonotaBunrui;

// Opens the file anew on each call, so it shows what is on disk now and not what a collection has
// loaded.
Names keysOf(const std::string& path, const std::string& section)
{
    Names keys;
    TIniFile(path).ReadSection(section, keys);
    return keys;
}

// What the store calls one at a time would leave: the reference every edit
// is checked against. Each works on the file as it is, keyed by names.
class StoreModel
{
public:
    explicit StoreModel(std::string path)
        : m_ini(std::move(path))
    {
    }

    // Erasing the section first is what lets a new order take effect. A value is lost on the way:
    // "A=v" comes back as "A=". With no names the section is erased and not written again.
    void saveList(const Names& names)
    {
        m_ini.EraseSection("Sections");
        for (const std::string& name : names)
            m_ini.WriteString("Sections", name, "");
    }
    Names list() const
    {
        Names names;
        m_ini.ReadSection("Sections", names);
        return names;
    }
    // A name not in the list, or the empty one, makes find return the end, so the new name is
    // appended. With A, B in the list, adding D before B gives A, D, B.
    void add(const std::string& name, const std::string& before)
    {
        Names names = list();
        names.insert(std::find(names.begin(), names.end(), before), name);
        saveList(names);
    }
    // The name must be listed, since erasing at the end position is undefined. It must not be the
    // catch-all either: the readings would be written into that section and then erased with it.
    void remove(const std::string& name)
    {
        Names names = list();
        names.erase(std::find(names.begin(), names.end(), name));
        // The readings have to be read and filed under the catch-all before their own section is
        // erased.
        Names readings;
        m_ini.ReadSection(name, readings);
        for (const std::string& reading : readings)
            m_ini.WriteString(kSonota, reading, "");
        m_ini.EraseSection(name);
        saveList(names);
    }
    // The old name must be listed, because the result of find is written through unchecked. Only
    // the readings in sorted survive, in that order, so the caller has to pass all that the
    // section holds.
    void rename(const std::string& oldName, const std::string& newName, const Names& sorted)
    {
        Names names = list();
        *std::find(names.begin(), names.end(), oldName) = newName;
        m_ini.EraseSection(oldName);
        for (const std::string& reading : sorted)
            m_ini.WriteString(newName, reading, "");
        saveList(names);
    }
    // The target is looked up after the name is taken out, so its position is the one in the
    // shortened list. Moving A after B in A, B, C leaves B, C, and A goes in behind B: B, A, C.
    // Both names must be listed and differ, or find returns the end and the step after it is
    // undefined.
    void move(const std::string& name, const std::string& target, bool after)
    {
        Names names = list();
        names.erase(std::find(names.begin(), names.end(), name));
        names.insert(std::find(names.begin(), names.end(), target) + (after ? 1 : 0), name);
        saveList(names);
    }
    // Readings move in the order given, not in the order of the file, and those the source does
    // not hold are passed over. Source and target must differ: the key just written would be
    // deleted again.
    void moveYomi(const std::string& from, const std::string& to, const Names& readings)
    {
        Names held;
        m_ini.ReadSection(from, held);
        for (const std::string& reading : readings) {
            if (std::find(held.begin(), held.end(), reading) == held.end())
                continue;
            m_ini.WriteString(to, reading, "");
            m_ini.DeleteKey(from, reading);
        }
    }

private:
    TIniFile m_ini;
};

// Whether the list holds the name, ASCII letter case ignored: all the
// random files' names are ASCII but ゲーム.
bool listedIgnoringCase(const Names& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& listed) {
        // Giving both ends makes names of different length unequal. The casts are needed because
        // tolower is undefined for negative values, which bytes from 0x80 up can be where char is
        // signed.
        return std::equal(listed.begin(), listed.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    });
}

// Random category files in every shape the store reads: text before the
// first header, sections twice, blank lines, comments, values, every kind
// of line end, no line end at the end, names with "[" inside.
class FileMaker
{
public:
    // The same seed repeats the same run of choices, so a failing round can be run again.
    explicit FileMaker(unsigned seed)
        : m_random(seed)
    {
    }

    std::string make()
    {
        std::string text;
        // One file in five starts with a line that belongs to no section.
        if (chance(5))
            text += pick({"; head", "x=1", ""}) + end();
        // Zero to five sections with freely repeated names, so a file may be empty, lack the list
        // or hold a section twice.
        const int sections = static_cast<int>(m_random() % 6);
        for (int s = 0; s < sections; ++s) {
            const std::string name = pick(kSectionNames);
            text += "[" + name + "]" + end();
            const int lines = static_cast<int>(m_random() % 7);
            for (int l = 0; l < lines; ++l) {
                // One line in eight is blank, a comment or has no "=", in the list of categories
                // as well as among readings. Of the others, one in ten carries a value.
                if (chance(8))
                    text += pick({"", ";c=1", "junk", " "}) + end();
                else if (name == "Sections")
                    text += pick(kSectionNames) + (chance(10) ? "=v" : "=") + end();
                else
                    text += pick(kReadings) + (chance(10) ? "=v" : "=") + end();
            }
            if (chance(2))
                text += end();
        }
        // One file in four loses its closing line ends, blank lines included. The inner test for
        // empty text is needed because a file may consist of line ends alone.
        if (!text.empty() && chance(4)) {
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
                text.pop_back();
        }
        return text;
    }

    // The list must not be empty, as the remainder would then divide by zero. It returns a copy,
    // so a list written in the call is fine.
    std::string pick(const Names& from) { return from[m_random() % from.size()]; }
    // True about once in oneIn calls: chance(2) is an even choice. Zero is not allowed.
    bool chance(int oneIn) { return m_random() % static_cast<unsigned>(oneIn) == 0; }
    // Lends out the generator itself, so draws made by a test belong to the same repeatable
    // sequence.
    std::mt19937& random() { return m_random; }

    // Public so that a test picks its edits from the names the files are made of; otherwise few
    // edits would meet a category or reading that exists. "D[1]" puts brackets inside a header.
    const Names kSectionNames{"Sections", kSonota, "A", "B", "C", "D[1]"};
    const Names kReadings{"a", "b", "c", "d", "e", "\x82\xA0", "f"};

private:
    // CR LF is listed three times, so it comes up in three of five lines, a lone LF or CR in one
    // each. A single file may mix them.
    std::string end() { return pick({"\r\n", "\r\n", "\r\n", "\n", "\r"}); }

    std::mt19937 m_random;
};

class BunruiCollectionTest : public testing::Test
{
protected:
    // Declared before path, whose initial value asks it for a file name.
    TempDir dir;
    std::string path = dir.file("Kao.bnr");
};

// Every edit leaves exactly the bytes the store calls one at a time would
// leave, on files of every shape.
TEST(BunruiCollection, EachEditLeavesWhatTheStoreCallsWould)
{
    // Thousands of durable writes: on a tmpfs where there is one.
    const TempDir dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    const std::string path = dir.file("Kao.bnr");
    // The seed is fixed, so the round number in a failure message leads back to the same file and
    // edit.
    FileMaker maker(20261214);
    const std::string modelPath = dir.file("model.bnr");
    int done = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string original = maker.make();
        writeBytes(path, original);
        writeBytes(modelPath, original);
        // Opened after the bytes are written, and anew each round, so nothing loaded in an earlier
        // round carries over.
        BunruiCollection collection(path);
        StoreModel model(modelPath);
        // The list before the edit. The conditions below use it to predict whether the edit should
        // be accepted.
        const Names names = model.list();
        const std::string a = maker.pick(maker.kSectionNames);
        const std::string b = maker.pick(maker.kSectionNames);
        const bool aListed = std::find(names.begin(), names.end(), a) != names.end();
        const bool bListed = std::find(names.begin(), names.end(), b) != names.end();
        const int kind = static_cast<int>(maker.random()() % 5);
        BunruiCollection::Result result;
        std::string what;
        if (kind == 0) {
            // "a" and "c" differ from listed names only in case, so they should be refused
            // whenever "A" or "C" is listed.
            const std::string name
                = maker.pick({"N", "A", "B", "a", "c", "\x83\x51\x81\x5B\x83\x80"}); // ゲーム
            what = "add " + name + " before " + b;
            result = collection.AddBunrui(name, bListed ? b : "");
            // The model is edited only when the edit should be accepted. Otherwise it keeps the
            // original bytes, and the comparison below then proves that a refusal changed nothing.
            if (!listedIgnoringCase(names, name))
                model.add(name, bListed ? b : "");
        } else if (kind == 1) {
            what = "delete " + a;
            result = collection.DeleteBunrui(a);
            // "Sections" can stand in a random list as a category name, yet deleting it would
            // erase the list itself.
            if (aListed && a != kSonota && a != "Sections")
                model.remove(a);
        } else if (kind == 2) {
            const std::string name = maker.pick({"N", "B", "C", "c", "n"});
            // The model's file is still unedited here, so this is the complete set of readings,
            // which the model's rename needs. Shuffling shows that the order given is the order
            // written.
            Names shown;
            TIniFile(modelPath).ReadSection(a, shown);
            std::shuffle(shown.begin(), shown.end(), maker.random());
            what = "rename " + a + " to " + name;
            result = collection.RenameBunrui(a, name, shown);
            if (aListed && a != kSonota && a != "Sections" && !listedIgnoringCase(names, name))
                model.rename(a, name, shown);
        } else if (kind == 3) {
            const bool after = maker.chance(2);
            what = "move " + a + (after ? " after " : " before ") + b;
            result = collection.MoveBunrui(a, b, after);
            // "Sections" is not ruled out here, unlike in delete and rename: a move only reorders
            // the list and touches no section of that name.
            if (aListed && bListed && a != b && a != kSonota && b != kSonota)
                model.move(a, b, after);
        } else {
            // About half of the known readings, whether the source holds them or not. Those it
            // lacks must have no effect.
            Names readings;
            for (const std::string& reading : maker.kReadings) {
                if (maker.chance(2))
                    readings.push_back(reading);
            }
            what = "move readings from " + a + " to " + b;
            result = collection.MoveYomi(a, b, readings);
            // Only the target has to be listed; readings may come out of a section the list does
            // not name.
            if (bListed && a != b)
                model.moveYomi(a, b, readings);
        }
        ASSERT_EQ(readBytes(path), readBytes(modelPath)) << "round " << round << ": " << what << " in\n"
                                                         << original;
        // The returned list must match the file after a refusal too, as a window would show it
        // either way.
        ASSERT_EQ(result.bunruis, keysOf(path, "Sections")) << "round " << round << ": " << what;
        // Any outcome but Done promises an untouched file. Comparing with the original text
        // catches a case where the model was changed as well.
        if (result.outcome != Outcome::Done) {
            ASSERT_EQ(readBytes(path), original) << "round " << round << ": " << what;
        }
        done += result.outcome == Outcome::Done;
    }
    // Guards the test itself: if nearly all edits were refused, equal bytes would prove little. Of
    // 20000 rounds more than one in eight has to change something.
    EXPECT_GT(done, 2500) << "too few edits changed anything to judge";
}

TEST_F(BunruiCollectionTest, EditsKeepWhatAnotherCopyChanged)
{
    writeBytes(path, "[Sections]\r\nA=\r\nB=\r\n\r\n[A]\r\nx=\r\n");
    // Both objects load the list before either of them edits, so "mine" works with an outdated one
    // from here on.
    BunruiCollection mine(path);
    BunruiCollection theirs(path);
    // Both loaded the list A, B; the other copy adds C and files y under A.
    EXPECT_EQ(theirs.AddBunrui("C", "").outcome, Outcome::Done);
    // Written straight to the file, so neither collection has been told about the reading.
    TIniFile(path).WriteString("A", "y", "");

    // The file now lists A, B, C while this object has loaded A, B. Putting D before B must give
    // A, D, B, C, so the edit has to start from the file and not from the loaded list.
    const auto added = mine.AddBunrui("D", "B");
    EXPECT_EQ(added.bunruis, (Names{"A", "D", "B", "C"}));
    // Only x is passed, as a window that never saw y would do. The reading y must follow behind it
    // instead of being lost with the old section.
    const auto renamed = mine.RenameBunrui("A", "E", {"x"});
    EXPECT_EQ(renamed.bunruis, (Names{"E", "D", "B", "C"}));
    EXPECT_EQ(keysOf(path, "E"), (Names{"x", "y"}));
    EXPECT_EQ(keysOf(path, "A"), Names{});
}

TEST_F(BunruiCollectionTest, NamesNoLongerListedChangeNothing)
{
    const std::string bytes = "[Sections]\r\nA=\r\nB=\r\n\r\n[A]\r\nx=\r\n";
    writeBytes(path, bytes);
    BunruiCollection collection(path);
    // The initialisers run from top to bottom before any check is made, all on the same
    // collection. Each case therefore relies on the earlier ones having left the file alone. The
    // catch-all is not in this list, yet its cases expect Refused and not Missing, so that rule
    // comes before the lookup.
    const struct {
        const char* what;
        BunruiCollection::Result result;
        Outcome expected;
    } cases[] = {
        {"delete gone", collection.DeleteBunrui("Z"), Outcome::Missing},
        {"rename gone", collection.RenameBunrui("Z", "Y", {}), Outcome::Missing},
        {"move gone", collection.MoveBunrui("Z", "A", false), Outcome::Missing},
        {"move onto gone", collection.MoveBunrui("A", "Z", true), Outcome::Missing},
        {"readings onto gone", collection.MoveYomi("A", "Z", {"x"}), Outcome::Missing},
        {"readings not held", collection.MoveYomi("B", "A", {"x"}), Outcome::Unchanged},
        {"add listed", collection.AddBunrui("B", ""), Outcome::Duplicate},
        {"rename to listed", collection.RenameBunrui("A", "B", {"x"}), Outcome::Duplicate},
        {"delete catch-all", collection.DeleteBunrui(kSonota), Outcome::Refused},
        {"rename catch-all", collection.RenameBunrui(kSonota, "Y", {}), Outcome::Refused},
        {"move catch-all", collection.MoveBunrui(kSonota, "A", false), Outcome::Refused},
        {"move onto catch-all", collection.MoveBunrui("A", kSonota, false), Outcome::Refused},
        {"add bad name", collection.AddBunrui("a=b", ""), Outcome::Refused},
        {"rename to bad name", collection.RenameBunrui("A", "Sections", {}), Outcome::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.outcome, c.expected) << c.what;
        // A refusal still reports the current list.
        EXPECT_EQ(c.result.bunruis, (Names{"A", "B"})) << c.what;
    }
    EXPECT_EQ(readBytes(path), bytes);
}

TEST_F(BunruiCollectionTest, DeleteAndRenameMoveEveryReadingPastAnyReadBound)
{
    // The catch-all is listed but has no section yet, so after the delete it holds the moved
    // readings and nothing else.
    std::string bytes = "[Sections]\r\n" + kSonota + "=\r\nBig=\r\n\r\n[Big]\r\n";
    Names readings;
    for (int i = 0; i < 3000; ++i) {
        readings.push_back("reading" + std::to_string(i));
        bytes += readings.back() + "=\r\n";
    }
    writeBytes(path, bytes);
    BunruiCollection collection(path);
    // Only a few shown: the rest still go with the rename.
    EXPECT_EQ(collection.RenameBunrui("Big", "Large", {"reading5", "reading1"}).outcome, Outcome::Done);
    // The two shown come first in the order given, then the other 2998 in the order of the file:
    // reading5, reading1, reading0, reading2 and so on.
    Names expected{"reading5", "reading1"};
    std::copy_if(readings.begin(), readings.end(), std::back_inserter(expected), [](const std::string& r) {
        return r != "reading5" && r != "reading1";
    });
    EXPECT_EQ(keysOf(path, "Large"), expected);
    // The delete has to carry all 3000 readings over and keep the order the rename gave them.
    EXPECT_EQ(collection.DeleteBunrui("Large").bunruis, Names{kSonota});
    EXPECT_EQ(keysOf(path, kSonota), expected);
}

TEST_F(BunruiCollectionTest, EachEditWritesOnceOrNotAtAll)
{
    const std::string bytes = "[Sections]\r\nA=\r\nB=\r\n\r\n[A]\r\nx=\r\ny=\r\n";
    writeBytes(path, bytes);
    BunruiCollection collection(path);
    // Kept to compare inode numbers: a file replaced by a new one gets another inode, while one
    // written in place keeps its own.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    EXPECT_EQ(collection.MoveYomi("A", "B", {"y", "x"}).outcome, Outcome::Done);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // One replacement: a new inode, and nothing left beside it but the lock.
    EXPECT_NE(before.st_ino, after.st_ino);
    // Counts the directory's entries: the category file and its lock. A temporary file left behind
    // would make it three.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        2);
    // The emptied section keeps its header, and the section for B, which did not exist, is added
    // at the end. The readings stand as y, x, the order of the call, although the file had x, y.
    EXPECT_EQ(readBytes(path), "[Sections]\r\nA=\r\nB=\r\n\r\n[A]\r\n\r\n[B]\r\ny=\r\nx=\r\n");

    // A failing write leaves the file as it was and says so.
    const std::string now = readBytes(path);
    {
        // One byte less than the file has now, so writing out a file of this size or more fails.
        // The block ends the limit before anything else is checked.
        FileSizeLimit limit(now.size() - 1);
        EXPECT_THROW((void)collection.AddBunrui("C", ""), IniWriteError);
        EXPECT_THROW((void)collection.DeleteBunrui("B"), IniWriteError);
    }
    // Two failed edits in a row, and the file still has its earlier bytes.
    EXPECT_EQ(readBytes(path), now);
}

// One row of the table for CheckName(). The label also becomes the test's name, so it must be
// unique in the table.
struct NameCase {
    const char* label;
    std::string name;
    BunruiCollection::NameProblem problem;
    // GoogleTest finds this by argument type and prints the label; otherwise it would show the raw
    // Shift_JIS bytes.
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }
};

class CheckNameTest : public testing::TestWithParam<NameCase>
{};

TEST_P(CheckNameTest, LooksAtCharacters)
{
    EXPECT_EQ(BunruiCollection::CheckName(GetParam().name), GetParam().problem);
}

using P = BunruiCollection::NameProblem;
// A search byte by byte for "[" or "]" would refuse the first four names, where 0x5B and 0x5D are
// second bytes of a character. In "bracket after kanji" the bytes are 8C 5B 5D: 8C takes 5B as its
// second byte, so 5D stands alone and is a real bracket.
INSTANTIATE_TEST_SUITE_P(
    Names, CheckNameTest,
    testing::Values(NameCase{"game", "\x83\x51\x81\x5B\x83\x80", P::None},  // ゲーム: ー ends in 0x5B
                    NameCase{"heart", "\x83\x6E\x81\x5B\x83\x67", P::None}, // ハート
                    NameCase{"zou", "\x83\x5D\x83\x45", P::None},           // ゾウ: 0x5D
                    NameCase{"kanji", "\x8C\x5B\x96\x5D", P::None},         // 啓望 hold 0x5B, 0x5D
                    NameCase{"ascii", "abc", P::None}, NameCase{"empty", "", P::Empty},
                    NameCase{"equals", "a=b", P::Syntax}, NameCase{"open", "[a", P::Syntax},
                    NameCase{"close", "a]", P::Syntax}, NameCase{"comment", ";a", P::Syntax},
                    NameCase{"tab", "a\tb", P::Syntax}, NameCase{"newline", "a\nb", P::Syntax},
                    NameCase{"bracket after kanji", "\x8C\x5B]", P::Syntax},
                    NameCase{"list name", "Sections", P::Reserved}),
    [](const testing::TestParamInfo<NameCase>& test) {
        // GoogleTest allows only letters, digits and underscores in these names, so "bracket after
        // kanji" becomes "bracket_after_kanji".
        std::string name = test.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// One row for SameName(). The result in same must hold with a and b in either order.
struct SameNameCase {
    const char* label;
    std::string a; // Shift_JIS bytes
    std::string b;
    bool same;
    friend void PrintTo(const SameNameCase& c, std::ostream* os) { *os << c.label; }
};

class SameNameTest : public testing::TestWithParam<SameNameCase>
{};

// Letter case only: width, kana type and small kana still count. The order
// of the two never matters.
TEST_P(SameNameTest, IgnoresLetterCaseOnly)
{
    EXPECT_EQ(BunruiCollection::SameName(GetParam().a, GetParam().b), GetParam().same);
    EXPECT_EQ(BunruiCollection::SameName(GetParam().b, GetParam().a), GetParam().same);
}

// Full-width Ａ and ａ are 82 60 and 82 81: their second bytes lie 0x21 apart, not 0x20 as in ASCII,
// so folding single bytes would miss the pair. The rows that expect false keep the comparison from
// folding too much, such as width or small kana.
INSTANTIATE_TEST_SUITE_P(
    Names, SameNameTest,
    testing::Values(SameNameCase{"equal", "Neko", "Neko", true},
                    SameNameCase{"ascii case", "Neko", "nEKO", true},
                    SameNameCase{"ascii letter", "Neko", "Neco", false},
                    SameNameCase{"full width case", sjis("ＡＢＣ"), sjis("ａｂｃ"), true},
                    SameNameCase{"full width against ascii", sjis("ＡＢＣ"), "ABC", false},
                    SameNameCase{"full width lower against ascii", sjis("ａｂｃ"), "abc", false},
                    SameNameCase{"greek", sjis("ΑΒΓ"), sjis("αβγ"), true},
                    SameNameCase{"cyrillic", sjis("ДЖ"), sjis("дж"), true},
                    SameNameCase{"roman numerals", sjis("Ⅳ"), sjis("ⅳ"), true},
                    SameNameCase{"hiragana against katakana", sjis("かお"), sjis("カオ"), false},
                    SameNameCase{"katakana against half width", sjis("カオ"), sjis("ｶｵ"), false},
                    SameNameCase{"small kana", sjis("ぁ"), sjis("あ"), false},
                    SameNameCase{"small katakana", sjis("ャ"), sjis("ヤ"), false},
                    SameNameCase{"voiced mark", sjis("ガ"), sjis("カ"), false},
                    SameNameCase{"kanji", sjis("猫"), sjis("ねこ"), false},
                    SameNameCase{"mixed", sjis("ねこＡ科"), sjis("ねこａ科"), true},
                    SameNameCase{"wave dash", sjis("ねこ～"), sjis("ねこ－"), false},
                    // NEC's and IBM's codes of one character read alike.
                    SameNameCase{"two codes of one character", "\x81\xE6", "\x87\x9A", true},
                    SameNameCase{"lead bytes of letters", "\x82\x60", "\x82\x81", true}, // Ａ ａ
                    SameNameCase{"prefix", "neko", "nekoz", false}),
    [](const testing::TestParamInfo<SameNameCase>& test) {
        // Spaces are not allowed in a test name, so "ascii case" becomes "ascii_case".
        std::string name = test.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A second copy of the program (or a window showing the list as it was)
// adds or renames to a name another copy listed in between, in another
// letter case: refused, and the file stays as the first left it.
TEST_F(BunruiCollectionTest, ANameListedMeanwhileInAnotherCaseIsADuplicate)
{
    writeBytes(path, "[Sections]\r\n" + kSonota + "=\r\nInu=\r\n\r\n[Inu]\r\nx=\r\n");
    BunruiCollection first(path);
    // Opened before the first one adds anything, so its loaded list stays at the catch-all and
    // Inu.
    BunruiCollection second(path);
    ASSERT_EQ(second.Bunruis(), (Names{kSonota, "Inu"})); // what its window shows
    ASSERT_EQ(first.AddBunrui("Neko", "").outcome, Outcome::Done);
    ASSERT_EQ(first.AddBunrui(sjis("ＵＳＡ"), "").outcome, Outcome::Done);
    const std::string bytes = readBytes(path);
    // What the file lists after both additions. Every refusal below has to return this, including
    // the two names the second collection never loaded.
    const Names listed{kSonota, "Inu", "Neko", sjis("ＵＳＡ")};

    // All six calls run before the checks, so each must leave the file as it was for the next. The
    // last shows that the category's own name counts as well: changing only its letter case is a
    // duplicate too.
    const struct {
        const char* what;
        BunruiCollection::Result result;
    } cases[] = {
        {"add neko", second.AddBunrui("neko", "")},
        {"add NEKO before Inu", second.AddBunrui("NEKO", "Inu")},
        {"add ｕｓａ", second.AddBunrui(sjis("ｕｓａ"), "")},
        {"rename Inu to neko", second.RenameBunrui("Inu", "neko", {"x"})},
        {"rename Inu to ｕｓａ", second.RenameBunrui("Inu", sjis("ｕｓａ"), {"x"})},
        {"rename Inu to INU", second.RenameBunrui("Inu", "INU", {"x"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.outcome, Outcome::Duplicate) << c.what;
        EXPECT_EQ(c.result.bunruis, listed) << c.what;
    }
    // Compared once after all six refusals, so a change made by any of them would show.
    EXPECT_EQ(readBytes(path), bytes);

    // Another width or kana type is another name.
    EXPECT_EQ(second.AddBunrui("USA", "").outcome, Outcome::Done);
    // The full-width name differs from Inu in width, so it is accepted although the case-only
    // change to INU was not.
    EXPECT_EQ(second.RenameBunrui("Inu", sjis("ｉｎｕ"), {"x"}).outcome, Outcome::Done);
    // The renamed category keeps its place in the list, second, while USA, added with no name to
    // stand before, comes last. It sits beside its full-width form.
    EXPECT_EQ(keysOf(path, "Sections"), (Names{kSonota, sjis("ｉｎｕ"), "Neko", sjis("ＵＳＡ"), "USA"}));
    // The reading has gone along to the section with the new name.
    EXPECT_EQ(keysOf(path, sjis("ｉｎｕ")), Names{"x"});
}

} // namespace
