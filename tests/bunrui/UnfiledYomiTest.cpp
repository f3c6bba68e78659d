/*
 * Checks BunruiCollection where it files the readings of a face file that no category holds yet,
 * and UnfiledYomi, which finds them. Table cases pin the bytes of the category file, the counts
 * and the categories reported; others check that nothing is written when nothing is to be filed,
 * and that a failure leaves the file as it was. Random files are then judged against a slow model
 * built from plain reading and single TIniFile calls, and against the generator. The model reads
 * the category file as it stands, so it has to be taken before filing changes that file.
 */
#include "core/bunrui/UnfiledYomi.h"

#include "core/bunrui/BunruiCollection.h"
#include "core/bunrui/BunruiGenerator.h"
#include "core/ini/IniFile.h"
#include "core/ini/IniWriteError.h"
#include "core/io/FileError.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/FaceFormat.h"
#include "core/text/Cp932.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PlainFaceFile.h"
#include "tests/support/RandomFaceFile.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace {

using Names = std::vector<std::string>;
using Outcome = BunruiCollection::Outcome;
const std::string kSonota = SonotaBunrui;
// ねこ～ and いぬ in code page 932.
const std::string kNekoTilde = "\x82\xCB\x82\xB1\x81\x60";
const std::string kInu = "\x82\xA2\x82\xCA";

// Opens the file anew on each call, so it reports what is on disk now. A missing file gives no
// keys; the model and the random tests lean on that.
Names keysOf(const std::string& path, const std::string& section)
{
    Names keys;
    TIniFile(path).ReadSection(section, keys);
    return keys;
}

Names sjisNames(const std::vector<std::string>& texts)
{
    Names names;
    for (const std::string& text : texts)
        names.push_back(sjis(text));
    return names;
}

// A directory iterator gives entries in no fixed order, so they are sorted for comparing. Dot
// files are included, which is how the lock file is seen.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct FilingCase {
    const char* label;
    std::string fepKind;
    std::string kao;
    std::optional<std::string> before; // none: no category file
    std::string after;
    std::size_t filed;
    // Readings, not lines: a=b on two lines counts once.
    std::size_t leftOut;
    // The categories listed after filing, in list order, with the catch-all when filing had to
    // list it.
    Names bunruis;
    friend void PrintTo(const FilingCase& c, std::ostream* os) { *os << c.label; }
};

class FilingTest : public testing::TestWithParam<FilingCase>
{};

TEST_P(FilingTest, FilesWhatNoCategoryHolds)
{
    const FilingCase& c = GetParam();
    TempDir dir;
    const std::string kao = dir.file("Kao.txt");
    const std::string bnr = dir.file("Kao.bnr");
    writeBytes(kao, c.kao);
    if (c.before)
        writeBytes(bnr, *c.before);
    // The same object serves the second run below, so it has to notice the file it has just
    // changed.
    BunruiCollection collection(bnr);
    EXPECT_EQ(collection.CountUnfiledYomi(kao, FaceFormatOf(c.fepKind)), c.filed);

    const auto result = collection.FileUnfiledYomi(kao, FaceFormatOf(c.fepKind));
    EXPECT_EQ(result.outcome, Outcome::Done);
    EXPECT_EQ(result.filed, c.filed);
    EXPECT_EQ(result.leftOut, c.leftOut);
    EXPECT_EQ(result.bunruis, c.bunruis);
    EXPECT_EQ(readBytes(bnr), c.after);
    EXPECT_EQ(readBytes(kao), c.kao);

    // Done: a second run finds nothing, and the count agrees.
    EXPECT_EQ(collection.CountUnfiledYomi(kao, FaceFormatOf(c.fepKind)), 0u);
    const auto again = collection.FileUnfiledYomi(kao, FaceFormatOf(c.fepKind));
    EXPECT_EQ(again.outcome, Outcome::Unchanged);
    EXPECT_EQ(again.filed, 0u);
    // Left-out readings are still in the face file and are counted afresh, so this number does not
    // drop to zero as filed does.
    EXPECT_EQ(again.leftOut, c.leftOut);
    EXPECT_EQ(again.bunruis, c.bunruis);
    EXPECT_EQ(readBytes(bnr), c.after);
}

// Category files written as UTF-8 text, made Shift_JIS.
const std::string kList = sjis("[Sections]\r\n喜び=\r\n");
const std::string kYorokobi = sjis("[喜び]\r\nわらい=\r\n");

// A reading counts as held when a listed category or the catch-all section has it; the catch-all
// is searched even unlisted, while なき under the unlisted [古い] is filed again. Filing lists the
// catch-all if needed and adds new keys in face file order after its last key, ahead of trailing
// comments. New lines end in CR LF whatever the neighbours use: "i=" CR is followed by "e=" CR LF.
// With the section present twice, the second receives the keys, and its last line "u=" first gets
// the line end it lacks.
INSTANTIATE_TEST_SUITE_P(
    Files, FilingTest,
    testing::Values(
        FilingCase{
            "AppendedUnderTheCatchAll",
            "IME",
            imeText({{"わらい", "(^_^)"}, {"にこにこ", "(^-^)"}, {"なき", "(T_T)"}, {"おこ", "(-_-)"}}),
            sjis("[Sections]\r\n喜び=\r\nその他=\r\n\r\n[喜び]\r\nわらい=\r\n\r\n[その他]\r\nなき=\r\n"),
            sjis("[Sections]\r\n喜び=\r\nその他=\r\n\r\n[喜び]\r\nわらい=\r\n\r\n[その他]\r\nなき=\r\n"
                 "にこにこ=\r\nおこ=\r\n"),
            2,
            0,
            sjisNames({"喜び", "その他"})},
        FilingCase{"CatchAllListedAtTheEnd",
                   "IME",
                   imeText({{"わらい", "(^_^)"}, {"なき", "(T_T)"}}),
                   sjis("[Sections]\r\n喜び=\r\n驚き=\r\n\r\n[喜び]\r\nわらい=\r\n"),
                   sjis("[Sections]\r\n喜び=\r\n驚き=\r\nその他=\r\n\r\n[喜び]\r\nわらい=\r\n\r\n[その他]"
                        "\r\nなき=\r\n"),
                   1,
                   0,
                   sjisNames({"喜び", "驚き", "その他"})},
        FilingCase{"UnlistedCatchAllSectionHoldsItsReadings",
                   "IME",
                   imeText({{"なき", "(T_T)"}, {"おこ", "(-_-)"}, {"わらい", "(^_^)"}}),
                   kList + sjis("\r\n[その他]\r\nなき=\r\n\r\n") + kYorokobi,
                   sjis("[Sections]\r\n喜び=\r\nその他=\r\n\r\n[その他]\r\nなき=\r\nおこ=\r\n\r\n")
                       + kYorokobi,
                   1,
                   0,
                   sjisNames({"喜び", "その他"})},
        FilingCase{
            "UnlistedSectionsHoldNothing",
            "IME",
            imeText({{"なき", "(T_T)"}, {"わらい", "(^_^)"}}),
            kList + "\r\n" + kYorokobi + sjis("\r\n[古い]\r\nなき=\r\n"),
            sjis("[Sections]\r\n喜び=\r\nその他=\r\n\r\n[喜び]\r\nわらい=\r\n\r\n[古い]\r\nなき=\r\n\r\n"
                 "[その他]\r\nなき=\r\n"),
            1,
            0,
            sjisNames({"喜び", "その他"})},
        // Repeats apart or together, a line without TAB (the empty reading,
        // as the generator files it), comments and empty lines.
        FilingCase{"EachReadingOnceInFaceFileOrder",
                   "IME",
                   "b\tf\tn\r\na\tf\r\nb\tg\tn\r\n;c\r\n\r\nb\th\tn\r\nnotab\r\nc\ti\tn\r\na\tj\tn\r\n",
                   "[Sections]\r\n" + kSonota + "=\r\n\r\n[" + kSonota + "]\r\n",
                   "[Sections]\r\n" + kSonota + "=\r\n\r\n[" + kSonota + "]\r\nb=\r\na=\r\n=\r\nc=\r\n",
                   4,
                   0,
                   {kSonota}},
        // An export's header lines, at the top and without TAB, file no
        // empty reading; a line without TAB further down does.
        FilingCase{"LeadingLinesWithoutTabFileNothing",
                   "IME",
                   "!Microsoft IME Dictionary Tool\r\n!Version:\r\n\r\na\tf\tn\r\nnotab\r\n",
                   std::nullopt,
                   "[Sections]\r\n" + kSonota + "=\r\n\r\n[" + kSonota + "]\r\na=\r\n=\r\n",
                   2,
                   0,
                   {kSonota}},
        // Text before the first header, values, comments, odd line ends,
        // the catch-all section twice, no line end at the end.
        FilingCase{"OtherLinesKeepTheirBytes",
                   "IME",
                   "i\tf\tn\r\na\tf\tn\r\nu\tf\tn\r\ne\tf\tn\r\nx\tf\tn\r\n",
                   "; head\r\nx=1\n[Sections]\rA=v\r\n;c=1\r\n" + kSonota + "=\n\n[" + kSonota
                       + "]\r\ni=1\r\n; tail\r\n\r\n[A]\na=\r[" + kSonota + "]\r\nu=",
                   "; head\r\nx=1\n[Sections]\rA=v\r\n;c=1\r\n" + kSonota + "=\n\n[" + kSonota
                       + "]\r\ni=1\r\n; tail\r\n\r\n[A]\na=\r[" + kSonota + "]\r\nu=\r\ne=\r\nx=\r\n",
                   2,
                   0,
                   {"A", kSonota}},
        FilingCase{"NewKeysBeforeTrailingComments",
                   "IME",
                   "i\tf\tn\r\ne\tf\tn\r\n",
                   "[Sections]\n" + kSonota + "=\n\n[" + kSonota + "]\ri=\r; tail\n\n",
                   "[Sections]\n" + kSonota + "=\n\n[" + kSonota + "]\ri=\re=\r\n; tail\n\n",
                   1,
                   0,
                   {kSonota}},
        FilingCase{"MissingCategoryFileMade",
                   "IME",
                   "a\tf\tn\r\nb\tf\tn\r\n",
                   std::nullopt,
                   "[Sections]\r\n" + kSonota + "=\r\n\r\n[" + kSonota + "]\r\na=\r\nb=\r\n",
                   2,
                   0,
                   {kSonota}},
        FilingCase{"Wxg",
                   "WXG",
                   sjis("か\t\"a:b\":n\r\nか\tx:n\r\nき\t:n\r\nく\r\n"),
                   sjis("[Sections]\r\nA=\r\n\r\n[A]\r\nか=\r\n"),
                   sjis("[Sections]\r\nA=\r\nその他=\r\n\r\n[A]\r\nか=\r\n\r\n[その他]\r\nき=\r\n=\r\n"),
                   2,
                   0,
                   {"A", kSonota}},
        // 〜 and ～ file alike as ～; ʕ•ᴥ•ʔ and 😀 have no code page 932 form.
        FilingCase{"MozcReadingsMapped",
                   "Mozc",
                   "ねこ〜\tA\nʕ•ᴥ•ʔ\tB\nねこ～\tC\nいぬ\tD\n😀\tE\nʕ•ᴥ•ʔ\tF\n",
                   "[Sections]\r\nA=\r\n\r\n[A]\r\n" + kInu + "=\r\n",
                   "[Sections]\r\nA=\r\n" + kSonota + "=\r\n\r\n[A]\r\n" + kInu + "=\r\n\r\n[" + kSonota
                       + "]\r\n" + kNekoTilde + "=\r\n",
                   1,
                   2,
                   {"A", kSonota}},
        // "[x" is held (the line "[x=" is a key, not a header); the others
        // cannot be keys and are counted once each.
        FilingCase{"ReadingsThatCannotBeKeysLeftOutUnlessHeld",
                   "IME",
                   "[x\tf\tn\r\na=b\tf\tn\r\nc\tf\tn\r\na=b\tg\tn\r\nk\nl\tf\tn\r\n",
                   "[Sections]\r\nA=\r\n\r\n[A]\r\n[x=\r\n",
                   "[Sections]\r\nA=\r\n" + kSonota + "=\r\n\r\n[A]\r\n[x=\r\n\r\n[" + kSonota
                       + "]\r\nc=\r\n",
                   1,
                   2,
                   {"A", kSonota}}),
    [](const testing::TestParamInfo<FilingCase>& test) { return std::string(test.param.label); });

// A face file with nothing to file. The filed count is zero by definition, so the case states just
// how many readings are left out.
struct IdleCase {
    const char* label;
    std::string fepKind;
    std::string kao;
    std::size_t leftOut;
    friend void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.label; }
};

class NothingToFileTest : public testing::TestWithParam<IdleCase>
{};

// Nothing to file: no write, no lock file, the file's inode and time as
// they were; and no file made where there was none.
TEST_P(NothingToFileTest, WritesNothing)
{
    const IdleCase& c = GetParam();
    TempDir dir;
    const std::string kao = dir.file("Kao.txt");
    const std::string bnr = dir.file("Kao.bnr");
    // Covers the ways of being held: わらい, [x and いぬ lie under the listed 喜び, なき under a catch-all
    // section that is not listed.
    const std::string bytes = sjis("[Sections]\r\n喜び=\r\n\r\n[喜び]\r\nわらい=\r\n[x=\r\n") + kInu + "=\r\n"
                              + sjis("\r\n[その他]\r\nなき=\r\n");
    writeBytes(kao, c.kao);
    writeBytes(bnr, bytes);
    struct stat before {};
    ASSERT_EQ(::stat(bnr.c_str(), &before), 0);

    BunruiCollection collection(bnr);
    EXPECT_EQ(collection.CountUnfiledYomi(kao, FaceFormatOf(c.fepKind)), 0u);
    const auto result = collection.FileUnfiledYomi(kao, FaceFormatOf(c.fepKind));
    EXPECT_EQ(result.outcome, Outcome::Unchanged);
    EXPECT_EQ(result.filed, 0u);
    EXPECT_EQ(result.leftOut, c.leftOut);
    // Filing is what adds the catch-all to the list; with nothing to file it stays unlisted,
    // though its section exists.
    EXPECT_EQ(result.bunruis, sjisNames({"喜び"}));

    struct stat after {};
    ASSERT_EQ(::stat(bnr.c_str(), &after), 0);
    // A replacement by rename would change the inode, a write in place the time, so both are
    // compared along with the bytes.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(readBytes(bnr), bytes);
    // The lock file .Kao.bnr.lock, which a filing that writes leaves behind, must be absent.
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"Kao.bnr", "Kao.txt"}));
}

// Of a=b, [y and [x the last is held, so 2 are left out. In the Mozc case いぬ is held once
// converted, while 😀 and the byte FF have no code page 932 form, again 2. An unknown format yields
// no readings, so not even a is counted.
INSTANTIATE_TEST_SUITE_P(
    Files, NothingToFileTest,
    testing::Values(IdleCase{"EveryReadingHeld",
                             "IME",
                             imeText({{"わらい", "(^_^)"}, {"なき", "(T_T)"}, {"わらい", "(^o^)"}}),
                             0},
                    IdleCase{
                        "OnlyReadingsThatCannotBeKeys", "IME", "a=b\tf\tn\r\n[y\tf\tn\r\n[x\tf\tn\r\n", 2},
                    IdleCase{"MozcHeldOrWithoutForm", "Mozc", "いぬ\tA\n😀\tB\n\xFF\tC\n", 2},
                    IdleCase{"OnlyCommentsAndEmptyLines", "IME", ";c\r\n\r\n;d\r\n", 0},
                    IdleCase{"EmptyFaceFile", "WXG", "", 0}, IdleCase{"UnknownFormat", "", "a\tf\tn\r\n", 0}),
    [](const testing::TestParamInfo<IdleCase>& test) { return std::string(test.param.label); });

// a=b is a reading but cannot be a key, so there is something to report and still nothing to
// write; no empty category file may come of it.
TEST(UnfiledYomi, NoCategoryFileMadeWithNothingToFile)
{
    TempDir dir;
    writeBytes(dir.file("Kao.txt"), ";c\r\na=b\tf\tn\r\n");
    const auto result
        = BunruiCollection(dir.file("Kao.bnr")).FileUnfiledYomi(dir.file("Kao.txt"), FaceFormat::Ime);
    EXPECT_EQ(result.outcome, Outcome::Unchanged);
    EXPECT_EQ(result.leftOut, 1u);
    EXPECT_EQ(result.bunruis, Names{});
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"Kao.txt"});
}

// The menu's hint: the count, or none where the count would fail, and
// whether the face file changed since.
TEST(UnfiledYomi, TheHintNeverReportsAndTellsAChangedFaceFile)
{
    TempDir dir;
    const std::string bnr = dir.file("Kao.bnr");
    const std::string kao = dir.file("Kao.txt");
    writeBytes(bnr, "[Sections]\r\nA=\r\n\r\n[A]\r\na=\r\n");
    const BunruiCollection collection(bnr);

    // A missing file, and a folder in place of a file: the hint answers with no count, where
    // CountUnfiledYomi throws for a missing file.
    for (const std::string& unreadable : {dir.file("none.txt"), dir.path()}) {
        EXPECT_EQ(collection.HintUnfiledYomi(unreadable, FaceFormat::Ime).count, std::nullopt) << unreadable;
    }
    // Still missing is no change.
    EXPECT_FALSE(
        collection.HintUnfiledYomi(dir.file("none.txt"), FaceFormat::Ime).Stale(dir.file("none.txt")));

    writeBytes(kao, "a\tf\tn\r\nb\tg\tn\r\n");
    auto hint = collection.HintUnfiledYomi(kao, FaceFormat::Ime);
    EXPECT_EQ(hint.count, std::optional<std::size_t>(1));
    EXPECT_EQ(hint.kaoFile, FileIdentity::Of(kao));
    writeBytes(kao, "a\tf\tn\r\nb\tg\tn\r\nc\th\tn\r\n");
    EXPECT_TRUE(hint.Stale(kao));
    hint = collection.HintUnfiledYomi(kao, FaceFormat::Ime);
    EXPECT_EQ(hint.count, std::optional<std::size_t>(2));
    std::filesystem::remove(kao);
    // The hint was taken while the file existed, so its removal counts as a change, unlike the
    // file missing both times above.
    EXPECT_TRUE(hint.Stale(kao));
}

TEST(UnfiledYomi, FaceFileProblemsLeaveTheCategoryFile)
{
    TempDir dir;
    const std::string bnr = dir.file("Kao.bnr");
    const std::string bytes = "[Sections]\r\nA=\r\n";
    writeBytes(bnr, bytes);
    BunruiCollection collection(bnr);
    try {
        (void)collection.FileUnfiledYomi(dir.file("none.txt"), FaceFormat::Ime);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "ﾌｧｲﾙが見つかりません");
    }
    EXPECT_THROW((void)collection.CountUnfiledYomi(dir.file("none.txt"), FaceFormat::Mozc), FileError);

    // The category file given as the face file: filing would break it.
    ASSERT_EQ(::symlink(bnr.c_str(), dir.file("link.txt").c_str()), 0);
    // The link has another path but leads to the same file, so both names have to be refused.
    for (const std::string& kao : {bnr, dir.file("link.txt")}) {
        try {
            (void)collection.FileUnfiledYomi(kao, FaceFormat::Ime);
            FAIL() << "no error for " << kao;
        } catch (const NikoribaError& e) {
            EXPECT_STREQ(e.what(), "分類ファイルと顔文字ファイルが同じです");
        }
        // Counting writes nothing, so the same mix-up is no error here and gives zero.
        EXPECT_EQ(collection.CountUnfiledYomi(kao, FaceFormat::Ime), 0u);
    }

    // No face file chosen: nothing to file.
    const auto result = collection.FileUnfiledYomi("", FaceFormat::Ime);
    EXPECT_EQ(result.outcome, Outcome::Unchanged);
    EXPECT_EQ(result.bunruis, Names{"A"});
    EXPECT_EQ(collection.CountUnfiledYomi("", FaceFormat::Ime), 0u);

    EXPECT_EQ(readBytes(bnr), bytes);
    // The refused calls may leave no lock file or temporary behind either.
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"Kao.bnr", "link.txt"}));
}

TEST(UnfiledYomi, OneReplacementOrNone)
{
    TempDir dir;
    const std::string kao = dir.file("Kao.txt");
    const std::string bnr = dir.file("Kao.bnr");
    const std::string bytes = "[Sections]\r\nA=\r\n\r\n[A]\r\nx=\r\n";
    writeBytes(kao, "x\tf\tn\r\ny\tf\tn\r\nz\tf\tn\r\n");
    writeBytes(bnr, bytes);
    BunruiCollection collection(bnr);
    {
        // A full disk: the file stays as it was, and the failure is told.
        FileSizeLimit limit(bytes.size() + 4);
        // The old file has 27 bytes, so the limit is 31. The new one needs 9 more for the list
        // line, 12 for the blank line and header, and 4 for each of y and z: 56, so the write has
        // to stop short. The inner block ends the limit before the next run.
        EXPECT_THROW((void)collection.FileUnfiledYomi(kao, FaceFormat::Ime), IniWriteError);
    }
    EXPECT_EQ(readBytes(bnr), bytes);

    struct stat before {};
    ASSERT_EQ(::stat(bnr.c_str(), &before), 0);
    EXPECT_EQ(collection.FileUnfiledYomi(kao, FaceFormat::Ime).filed, 2u);
    struct stat after {};
    ASSERT_EQ(::stat(bnr.c_str(), &after), 0);
    // A new file made beside the old one cannot share its inode number; equal numbers would mean a
    // write in place, which a failure could leave half done.
    EXPECT_NE(after.st_ino, before.st_ino);
    // Nothing left beside it but the lock.
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{".Kao.bnr.lock", "Kao.bnr", "Kao.txt"}));
    EXPECT_EQ(keysOf(bnr, kSonota), (Names{"y", "z"}));
}

// What filing gives: the readings the generator takes from the face file,
// read the plain way, with the store's own reads of the category file.
struct ModelFiling {
    Names readings;
    std::size_t leftOut = 0;
};

// "=" would end the key early, CR or LF would cut the line, and a leading "[" or ";" would make it
// look like a header or a comment. The empty key passes, and so does "x]", while "[x" does not.
bool fitsAsKeyModel(const std::string& key)
{
    return key.find_first_of("=\r\n") == std::string::npos
           && (key.empty() || (key[0] != '[' && key[0] != ';'));
}

// Works out from the files alone what filing has to do, without UnfiledYomi. Call it before
// filing, since the category file is read as it stands.
ModelFiling modelFiling(const std::string& kaoPath, const std::string& fepKind, const std::string& bnrPath)
{
    std::set<std::string> held;
    Names bunruis = keysOf(bnrPath, "Sections");
    // The catch-all holds its readings even when the list omits it. If it is listed its keys come
    // twice, which the set absorbs.
    bunruis.push_back(kSonota);
    for (const std::string& bunrui : bunruis) {
        for (const std::string& key : keysOf(bnrPath, bunrui))
            held.insert(key);
    }
    ModelFiling model;
    std::set<std::string> seen;
    // The order of the tests matters. Held comes first, so "[x" already in the file is not counted
    // as left out; seen comes before the fit, so a repeated a=b counts once. With "[x" held, the
    // readings [x, a=b, c, a=b give c as the one reading and 1 left out.
    const auto file = [&](const std::string& key) {
        if (held.count(key) || !seen.insert(key).second)
            return;
        if (fitsAsKeyModel(key))
            model.readings.push_back(key);
        else
            ++model.leftOut;
    };
    const FaceFormat format = FaceFormatOf(fepKind);
    const PlainFaceFile plain(kaoPath, format);
    for (const std::string& yomi : plain.readingsOnce()) {
        // "Mozc" readings are filed as code page 932 takes them, look-alikes mapped.
        std::string key;
        // ねこ〜 and ねこ～ arrive as two readings but map to one key, and seen then drops the second.
        if (format != FaceFormat::Mozc)
            file(yomi);
        else if (Utf8ToCp932Mapped(yomi, key))
            file(key);
        else
            ++model.leftOut;
    }
    return model;
}

// The store calls one at a time: list the catch-all category if need be,
// then write each reading under it.
void fileByStoreCalls(const std::string& path, const Names& readings)
{
    // Returns before the catch-all is listed, so with nothing to file no file is made or changed.
    if (readings.empty())
        return;
    TIniFile ini(path);
    const Names bunruis = keysOf(path, "Sections");
    // An entry already listed is left alone, so that a value after its "=" is not overwritten with
    // an empty one.
    if (std::find(bunruis.begin(), bunruis.end(), kSonota) == bunruis.end())
        ini.WriteString("Sections", kSonota, "");
    for (const std::string& reading : readings)
        ini.WriteString(kSonota, reading, "");
}

// Random face and category files in every shape their readers take.
class RandomFiles
{
public:
    explicit RandomFiles(unsigned seed)
        : m_random(seed)
    {
    }

    // "Mozc" files hold UTF-8 and the others Shift_JIS bytes, so the two draw on different lists
    // of readings.
    std::string faceFile(const std::string& fepKind)
    {
        return m_random.everyKindOfLine(
            FaceFormatOf(fepKind), fepKind == "Mozc" ? kMozcReadings : kReadings, 12);
    }

    // Section names are drawn anew each time, so a file may lack [Sections], have it twice, repeat
    // a category or hold sections that are not listed.
    std::string categoryFile()
    {
        std::string text;
        // Lines ahead of the first header belong to no section; a= here must not count as held.
        if (chance(5))
            text += pick({"; head", "x=1", "a=", ""}) + end();
        const std::size_t sections = m_random.below(6);
        for (std::size_t s = 0; s < sections; ++s) {
            const std::string name = pick(kSectionNames);
            text += "[" + name + "]" + end();
            const std::size_t lines = m_random.below(6);
            for (std::size_t l = 0; l < lines; ++l) {
                if (chance(8))
                    text += pick({"", ";c=1", "junk", " "}) + end();
                else
                    text += pick(name == "Sections" ? kSectionNames : kKeys) + (chance(8) ? "=v" : "=")
                            + end();
            }
            if (chance(2))
                text += end();
        }
        // Cuts the line ends off the tail, so that an append meets a last line without one, such
        // as "a=".
        if (chance(4)) {
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
                text.pop_back();
        }
        return text;
    }

    std::string pick(const Names& from) { return m_random.pick(from); }
    bool chance(unsigned oneIn) { return m_random.chance(oneIn); }

private:
    std::string end() { return pick({"\r\n", "\r\n", "\r\n", "\n", "\r"}); }

    RandomFaceFile m_random;
    // "Sections" is among them, so the list may name itself as a category, and its own entries
    // then count as held keys.
    const Names kSectionNames{"Sections", kSonota, "A", "B", "C"};
    // Keys as the category file holds them, some of them readings below.
    const Names kKeys{"a", "b", "[x", "\x82\xA0", "\x82\xCB\x82\xB1", kNekoTilde, kInu, ""};
    // a, b, "[x" and one Shift_JIS reading are also in kKeys, so these may be held already, while
    // a=b cannot be a key.
    const Names kReadings{"a", "b", "c", "[x", "x]", "a=b", "\x82\xA0", "\x82\xA2\x82\xA4", " "};
    const Names kMozcReadings{
        "a", "c", "ねこ", "ねこ〜", "ねこ～", "いぬ", "😀", "\xFF", "a=b", "[x", ";c", " "};
};

// Filing leaves exactly what the store calls one at a time would, on files of
// every shape; the count tells beforehand how many it files, and nothing is
// left after it.
TEST(UnfiledYomi, FilesAsTheStoreCallsWouldAndAsCounted)
{
    // Thousands of durable writes: on a tmpfs where there is one.
    const TempDir dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    const std::string kao = dir.file("Kao.txt");
    const std::string bnr = dir.file("Kao.bnr");
    const std::string modelBnr = dir.file("model.bnr");
    RandomFiles files(20261215);
    const std::string kinds[] = {"IME", "WXG", "Mozc"};
    int filedRounds = 0;
    int leftOutRounds = 0;
    int listedRounds = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string& fepKind = kinds[round % 3];
        const bool missing = files.chance(10);
        const std::string original = missing ? "" : files.categoryFile();
        // The last round's files have to go, as a round with a missing category file starts from
        // nothing.
        std::filesystem::remove(bnr);
        std::filesystem::remove(modelBnr);
        if (!missing) {
            writeBytes(bnr, original);
            writeBytes(modelBnr, original);
        }
        writeBytes(kao, files.faceFile(fepKind));
        // Both this and listedBefore have to be read before filing changes the file.
        const ModelFiling model = modelFiling(kao, fepKind, bnr);
        const Names listedBefore = keysOf(bnr, "Sections");
        BunruiCollection collection(bnr);
        const std::string what = "round " + std::to_string(round) + ", " + fepKind + ":\n" + readBytes(kao)
                                 + "\ninto\n" + original;

        ASSERT_EQ(collection.CountUnfiledYomi(kao, FaceFormatOf(fepKind)), model.readings.size()) << what;
        const auto result = collection.FileUnfiledYomi(kao, FaceFormatOf(fepKind));
        // The second copy takes the same readings through single store calls, so that the two
        // results can be compared byte for byte.
        fileByStoreCalls(modelBnr, model.readings);
        ASSERT_EQ(exists(bnr), exists(modelBnr)) << what;
        if (exists(bnr)) {
            ASSERT_EQ(readBytes(bnr), readBytes(modelBnr)) << what;
        }
        ASSERT_EQ(result.filed, model.readings.size()) << what;
        ASSERT_EQ(result.leftOut, model.leftOut) << what;
        ASSERT_EQ(result.outcome, model.readings.empty() ? Outcome::Unchanged : Outcome::Done) << what;
        ASSERT_EQ(result.bunruis, keysOf(bnr, "Sections")) << what;
        ASSERT_EQ(collection.CountUnfiledYomi(kao, FaceFormatOf(fepKind)), 0u) << what;

        filedRounds += !model.readings.empty();
        leftOutRounds += model.leftOut > 0;
        listedRounds += !model.readings.empty()
                        && std::find(listedBefore.begin(), listedBefore.end(), kSonota) == listedBefore.end();
    }
    // The three totals guard against random files that seldom reach the paths under test, which
    // would let the loop pass while proving little.
    EXPECT_GT(filedRounds, 1000) << "too few rounds filed anything to judge";
    EXPECT_GT(leftOutRounds, 500);
    EXPECT_GT(listedRounds, 300);
}

// Into no category file, filing gives the readings the generator files, in
// its order; into the generator's file, it finds nothing left.
TEST(UnfiledYomi, AgreesWithTheGenerator)
{
    TempDir dir;
    const std::string kao = dir.file("Kao.txt");
    const std::string made = dir.file("made.bnr");
    RandomFiles files(7);
    const std::string kinds[] = {"IME", "WXG", "Mozc"};
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string& fepKind = kinds[round % 3];
        // A name of its own for each round, so filing starts with no category file, while made is
        // written over.
        const std::string filed = dir.file("filed" + std::to_string(round) + ".bnr");
        writeBytes(kao, files.faceFile(fepKind));
        (void)MakeBunruiFile(kao, made, fepKind);
        const auto result = BunruiCollection(filed).FileUnfiledYomi(kao, FaceFormatOf(fepKind));
        // The generator writes あ, い, あ as three lines for "IME", where filing takes あ once. The
        // sizes below agree only if the store names a repeated key once.
        const Names generated = keysOf(made, kSonota);
        EXPECT_EQ(result.filed, generated.size()) << round;
        EXPECT_EQ(keysOf(filed, kSonota), generated) << round;
        // The generator writes its header even without readings, but filing makes no file then.
        EXPECT_EQ(exists(filed), !generated.empty()) << round;

        BunruiCollection collection(made);
        EXPECT_EQ(collection.CountUnfiledYomi(kao, FaceFormatOf(fepKind)), 0u) << round;
        EXPECT_EQ(collection.FileUnfiledYomi(kao, FaceFormatOf(fepKind)).outcome, Outcome::Unchanged)
            << round;
        compared += !generated.empty();
    }
    EXPECT_GT(compared, 150);
}

// Long face files are read in blocks: lines cut by a block's end, a CR LF
// split between two blocks and a line starting with LF right after it.
TEST(UnfiledYomi, LongFilesAsReadLineByLine)
{
    TempDir dir;
    const std::string kao = dir.file("Kao.txt");
    const std::string mozc = dir.file("Kao-mozc.txt");
    RandomFaceFile random(11);
    std::string text;
    std::string mozcText;
    // Has to be the size of the blocks the reader takes; with another size the lines below would
    // no longer be cut where they are meant to be.
    constexpr std::size_t kBlock = 1 << 20;
    // Adds one reading to both files: as Shift_JIS bytes for "IME", and as UTF-8 with LF in place
    // of CR LF for "Mozc". A lone CR is kept in both.
    const auto line = [&](const std::string& yomi, const char* end) {
        text += yomi + "\t(^_^)\tn" + end;
        mozcText += Cp932ToUtf8(yomi) + "\t(^_^)" + (std::string_view(end) == "\r\n" ? "\n" : end);
    };
    for (std::size_t boundary = kBlock; boundary <= 3 * kBlock; boundary += kBlock) {
        // Stops 31 to 64 bytes short of the boundary, as one pass adds at most two lines of up to
        // 17 bytes. The p filler then runs to three bytes before it, and TAB, f and CR take those
        // three. LF opens the next block, and a second LF begins the reading LF z, which cannot be
        // a key.
        while (text.size() + 64 < boundary) {
            std::string yomi = "\x82\xA0" + std::to_string(random.below(40000));
            line(yomi, random.chance(8) ? "\r" : "\r\n");
            if (random.chance(5))
                line(yomi, "\r\n");
        }
        // The next line's CR is the block's last byte.
        text += std::string(boundary - text.size() - 3, 'p') + "\tf\r\n\nz\tf\r\n";
        mozcText += "q\tf\n";
    }
    writeBytes(kao, text);
    writeBytes(mozc, mozcText);

    for (const auto& [path, fepKind] : {std::pair{kao, "IME"}, std::pair{mozc, "Mozc"}}) {
        // none.bnr does not exist, so the model holds nothing, matching the empty third argument
        // below.
        const ModelFiling model = modelFiling(path, fepKind, dir.file("none.bnr"));
        const UnfiledYomi found(path, FaceFormatOf(fepKind), {});
        const Names readings(found.readings().begin(), found.readings().end());
        EXPECT_GT(readings.size(), 30000u) << fepKind;
        EXPECT_EQ(readings, model.readings) << fepKind;
        // UnfiledYomi keeps the two reasons for leaving out apart, while the model has one total.
        EXPECT_EQ(found.unfit().size() + found.unconvertible().size(), model.leftOut) << fepKind;
    }
}

} // namespace
