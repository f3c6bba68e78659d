/*
 * Checks MakeBunruiFile, which turns a face file into a category file, by the exact bytes it
 * writes, the readings it reports as left out and the errors it throws. Table cases put a face
 * file of a given format into a fresh folder, run the generator and compare the result with a
 * fixed header plus the expected key lines. Separate tests read the output back through TIniFile,
 * or give paths that must fail and check that the files and the folder are as they were.
 */
#include "core/bunrui/BunruiGenerator.h"

#include "core/ini/IniFile.h"
#include "core/io/FileError.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16File.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// その他 in Shift_JIS.
const std::string kSonota = "\x82\xBB\x82\xCC\x91\xBC";
// Expected output starts with this even when no reading is written. It is built from kSonota, so
// it has to stay below that definition: globals of one source file are initialised in order.
const std::string kHeader = "[Sections]\r\n" + kSonota + "=\r\n\r\n[" + kSonota + "]\r\n";

// One face file with the category file and report expected for it. The "IME" and "WXG" cases
// expect readings copied unconverted, so UTF-8 literals serve there, while "Mozc" cases expect
// code page 932.
struct GenerateCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
    // bytes.
    friend void PrintTo(const GenerateCase& c, std::ostream* os) { *os << c.name; }
    std::string fepKind;
    std::string kaoFile;
    std::string written; // after the header
    // Can be larger than named.size(), as a name is listed once and the list stops at five.
    std::size_t leftOut = 0;
    std::vector<std::string> named = {}; // the first left out, as text
};

class GeneratorTest : public testing::TestWithParam<GenerateCase>
{};

TEST_P(GeneratorTest, WritesGoldenBytes)
{
    TempDir dir;
    const std::string kao = dir.file("kao.txt");
    const std::string bnr = dir.file("out.bnr");
    writeBytes(kao, GetParam().kaoFile);
    const LeftOutYomi leftOut = MakeBunruiFile(kao, bnr, GetParam().fepKind);
    EXPECT_EQ(leftOut.count, GetParam().leftOut);
    EXPECT_EQ(leftOut.named, GetParam().named);
    EXPECT_EQ(readBytes(bnr), kHeader + GetParam().written);
    EXPECT_EQ(readBytes(kao), GetParam().kaoFile);
}

// A key is written when the reading differs from the one before: あ, あ, い, あ gives あ, い, あ, so a
// reading that comes back is written again. Comment and empty lines do not end a run. A line
// without TAB counts as the empty reading, which writes "=" between two others but nothing at the
// top of the file. A reading left out still ends a run: x, [y], x writes x twice. A lone LF does
// not end a line here, so it can become part of a reading.
INSTANTIATE_TEST_SUITE_P(
    Files, GeneratorTest,
    testing::Values(
        GenerateCase{"ChangeOfReadingWrites",
                     "IME",
                     "あ\tf1\tn\r\nあ\tf2\tn\r\nい\tf\tn\r\nあ\tf\tn\r\n",
                     "あ=\r\nい=\r\nあ=\r\n"},
        GenerateCase{"CommentsAndEmptyLinesChangeNothing",
                     "IME",
                     ";c\r\nあ\tf\tn\r\n\r\n;x\r\nあ\tg\tn\r\n",
                     "あ=\r\n"},
        GenerateCase{"EmptyFile", "IME", "", ""}, GenerateCase{"UnknownFormat", "", "あ\tf\tn\r\n", ""},
        GenerateCase{"LeadingLinesWithoutTab", "IME", "notab\r\nnotab2\r\nあ\tf\tn\r\n", "あ=\r\n"},
        GenerateCase{
            "LineWithoutTabBetween", "IME", "あ\tf\tn\r\nnotab\r\nあ\tg\tn\r\n", "あ=\r\n=\r\nあ=\r\n"},
        GenerateCase{"LfOnlyIsOneLine", "IME", "あ\tf\tn\nい\tg\tn\n", "あ=\r\n"},
        GenerateCase{"Wxg", "WXG", "か\t\"a:b\":n\r\nか\tx:n\r\nき\t:n\r\n", "か=\r\nき=\r\n"},
        GenerateCase{"SjisBytesAsTheyStand", "WXG", "\x83\x5C\tx:n\r\n", "\x83\x5C=\r\n"},
        // Readings the file cannot carry as keys are left out, one count for
        // each line that would have been written.
        GenerateCase{
            "EqualsSignLeftOut", "IME", "a=b\tf\tn\r\nc\tg\tn\r\n=x\th\tn\r\n", "c=\r\n", 2, {"a=b", "=x"}},
        GenerateCase{"HeaderLikeReadingsLeftOut",
                     "IME",
                     "[x]\tf\tn\r\n[y\tg\tn\r\nz]\th\tn\r\n",
                     "z]=\r\n",
                     2,
                     {"[x]", "[y"}},
        GenerateCase{"LoneLfInReadingLeftOut", "IME", "a\nb\tf\tn\r\nb\tg\tn\r\n", "b=\r\n", 1, {"a\nb"}},
        GenerateCase{"SameReadingInARowCountsOnce",
                     "IME",
                     "a=\tf\tn\r\na=\tg\tn\r\nc\th\tn\r\na=\ti\tn\r\n",
                     "c=\r\n",
                     2,
                     {"a="}},
        GenerateCase{"LeftOutReadingStillEndsTheRun",
                     "IME",
                     "x\tf\tn\r\n[y]\tg\tn\r\nx\th\tn\r\n",
                     "x=\r\nx=\r\n",
                     1,
                     {"[y]"}},
        GenerateCase{"EmptyReadingStays", "IME", "a\tf\tn\r\n\tg\tn\r\n", "a=\r\n=\r\n"},
        GenerateCase{"WxgLeftOut", "WXG", "k=v\tx:n\r\n;c\r\nk\ty:n\r\n", "k=\r\n", 1, {"k=v"}}),
    [](const testing::TestParamInfo<GenerateCase>& test) { return std::string(test.param.name); });

// ねこ, いぬ, ねこ～, かお and にこ in code page 932.
const std::string kNeko = "\x82\xCB\x82\xB1";
const std::string kInu = "\x82\xA2\x82\xCA";
// 81 60 is the form both 〜 and ～ take here, so ねこ〜 and ねこ～ share one key.
const std::string kNekoTilde = kNeko + "\x81\x60";
const std::string kKao = "\x82\xA9\x82\xA8";
const std::string kNiko = "\x82\xC9\x82\xB1";

// Here a reading is filed once however far apart its lines are: にこ, ねこ, にこ, いぬ, にこ, ねこ gives にこ,
// ねこ, いぬ. A row needs both a reading and a face, so ねこ without TAB and いぬ with an empty second
// column file nothing. In the case with eight left out, the four without a code page 932 form take
// the first four names and a=b the fifth, though a=b comes first in the file.
INSTANTIATE_TEST_SUITE_P(
    MozcFiles, GeneratorTest,
    testing::Values(
        // A Mozc export is not sorted by reading: each reading is filed
        // once, where it first comes.
        GenerateCase{"ReadingsFiledInCodePage932",
                     "Mozc",
                     "ねこ\tA\t顔文字\t\nねこ\tB\nいぬ\tC\t顔文字\tcomment\nねこ\tD",
                     kNeko + "=\r\n" + kInu + "=\r\n"},
        GenerateCase{"ReadingRepeatedApartFiledOnce",
                     "Mozc",
                     "にこ\tA\nねこ\tB\nにこ\tC\nいぬ\tD\nにこ\tE\nねこ\tF\n",
                     kNiko + "=\r\n" + kNeko + "=\r\n" + kInu + "=\r\n"},
        GenerateCase{"LookAlikesFiledAlikeCountOnce",
                     "Mozc",
                     "ねこ〜\tA\nねこ～\tB\nねこ\tC\nねこ～\tD\n",
                     kNekoTilde + "=\r\n" + kNeko + "=\r\n"},
        GenerateCase{
            "EveryLineEnd", "Mozc", "ねこ\tA\r\nいぬ\tB\rねこ\tC\nいぬ\tD", kNeko + "=\r\n" + kInu + "=\r\n"},
        GenerateCase{"CommentsHeadersAndEmptyRowsFileNothing",
                     "Mozc",
                     "!Microsoft IME Dictionary Tool\n#ねこ\tA\n\t\t名詞\t\nいぬ\t\t名詞\nねこ\n\nかお\tB\n",
                     kKao + "=\r\n"},
        // ʕ•ᴥ•ʔ and 😀 have no code page 932 form, nor have bytes that are no
        // UTF-8; each such reading counts once.
        GenerateCase{"ReadingsWithoutCodePage932FormLeftOut",
                     "Mozc",
                     "かお\tA\nʕ•ᴥ•ʔ\tB\n😀\tC\n😀\tD\nかお\tE\n\xFF\tF\n😀\tG\n",
                     kKao + "=\r\n",
                     3,
                     {"ʕ•ᴥ•ʔ", "😀", "\xFF"}},
        // The bytes of the last key, but as a reading not UTF-8.
        GenerateCase{
            "LeftOutReadingLikeTheLastKey", "Mozc", "あ\tA\n\x82\xA0\tB\n", "\x82\xA0=\r\n", 1, {"\x82\xA0"}},
        GenerateCase{"ReadingsThatCannotBeKeysLeftOut",
                     "Mozc",
                     "a=b\tA\n[x]\tB\n;c\tC\nd\tD\na=b\tE\n",
                     "d=\r\n",
                     3,
                     {"a=b", "[x]", ";c"}},
        // Five are named, those without a code page 932 form first.
        GenerateCase{"FirstFiveLeftOutNamed",
                     "Mozc",
                     "a=b\tA\nゔぁんぱいあ\t(◣◢)\n[x]\tB\nʕ•ᴥ•ʔ\tC\n;c\tC\n😀\tD\n=\tE\nゔぃ\tF\n",
                     "",
                     8,
                     {"ゔぁんぱいあ", "ʕ•ᴥ•ʔ", "😀", "ゔぃ", "a=b"}},
        GenerateCase{"Utf8Mark", "Mozc", "\xEF\xBB\xBFかお\tA\n", kKao + "=\r\n"},
        GenerateCase{"WindowsUnicodeExport",
                     "Mozc",
                     utf16File(u"!Microsoft IME Dictionary Tool\r\n!Version:\r\n\r\n"
                               u"かお\t(^_^)\t顔文字\r\nねこ\t(=^\u30FB^=)\t顔文字\r\n"),
                     kKao + "=\r\n" + kNeko + "=\r\n"},
        GenerateCase{"Utf16BigEndian", "Mozc", utf16File(u"いぬ\tU\r\n", true), kInu + "=\r\n"},
        // Without a mark, read as UTF-16 all the same: no NUL fragments.
        GenerateCase{
            "Utf16WithoutMark",
            "Mozc",
            utf16Units(u"かお\t(^_^)\t顔文字\r\nねこ\t(=^\u30FB^=)\t顔文字\r\nかお\t(・∀・)\t顔文字\r\n"),
            kKao + "=\r\n" + kNeko + "=\r\n"},
        GenerateCase{"Utf16BigEndianWithoutMark",
                     "Mozc",
                     utf16Units(u"いぬ\t(U^ｪ^U)\t顔文字\r\nかお\t(^_^)\t顔文字\r\n", true),
                     kInu + "=\r\n" + kKao + "=\r\n"}),
    [](const testing::TestParamInfo<GenerateCase>& test) { return std::string(test.param.name); });

// A reading with "=" or a line end in it would come back as another key, and [s] could be taken
// for a section header. Of the six readings, a=b, [s], x LF y and [t are left out, so the count is
// 4 and ok and ok2 remain.
TEST(Generator, EveryWrittenReadingReadsBackAsItself)
{
    TempDir dir;
    writeBytes(dir.file("kao.txt"),
               "a=b\tf\tn\r\n[s]\tf\tn\r\nok\tf\tn\r\nx\ny\tf\tn\r\n[t\tf\tn\r\nok2\tf\tn\r\n");
    EXPECT_EQ(MakeBunruiFile(dir.file("kao.txt"), dir.file("x.bnr"), "IME").count, 4u);
    std::vector<std::string> keys;
    TIniFile ini(dir.file("x.bnr"));
    ini.ReadSection("Sections", keys);
    EXPECT_EQ(keys, std::vector<std::string>{kSonota});
    ini.ReadSection(kSonota, keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"ok", "ok2"}));
}

// b comes before a in the face file, and the store has to return them in that order, not sorted.
TEST(Generator, ReadsBackThroughStore)
{
    TempDir dir;
    writeBytes(dir.file("kao.txt"), "b\tf\tn\r\na\tf\tn\r\n");
    MakeBunruiFile(dir.file("kao.txt"), dir.file("x.bnr"), "IME");
    std::vector<std::string> keys;
    TIniFile ini(dir.file("x.bnr"));
    ini.ReadSection("Sections", keys);
    EXPECT_EQ(keys, std::vector<std::string>{kSonota});
    ini.ReadSection(kSonota, keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a"}));
}

// With no face file chosen the call returns without an error and without making the target.
TEST(Generator, EmptyFacePathTouchesNothing)
{
    TempDir dir;
    MakeBunruiFile("", dir.file("x.bnr"), "IME");
    EXPECT_FALSE(exists(dir.file("x.bnr")));
}

// The target exists before the call, so truncating it too early would show as lost bytes once the
// face file turns out to be missing.
TEST(Generator, FailureLeavesTargetAsItWas)
{
    TempDir dir;
    const std::string bnr = dir.file("old.bnr");
    writeBytes(bnr, "[Sections]\r\n大事=\r\n");
    try {
        MakeBunruiFile(dir.file("missing.txt"), bnr, "IME");
        // FAIL() returns from the test, so a call that throws nothing cannot pass by missing the
        // catch block.
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "ﾌｧｲﾙが見つかりません");
    }
    EXPECT_EQ(readBytes(bnr), "[Sections]\r\n大事=\r\n");
}

TEST(Generator, NothingLeftBehindAfterFailure)
{
    TempDir dir;
    EXPECT_THROW(MakeBunruiFile(dir.file("missing.txt"), dir.file("new.bnr"), "IME"), FileError);
    EXPECT_FALSE(exists(dir.file("new.bnr")));
    // rmdir succeeds only on an empty folder, so it also finds files whose names the test does not
    // know. The folder is then made again, so that it exists when dir goes out of scope.
    EXPECT_EQ(::rmdir(dir.path().c_str()), 0) << "a temporary file was left in the folder";
    ::mkdir(dir.path().c_str(), 0700);
}

// The face file is good in both calls, so the error comes from the target: a parent folder that
// does not exist gives the bad file name message, a target that is itself a folder gives access
// denied.
TEST(Generator, TargetFolderErrors)
{
    TempDir dir;
    writeBytes(dir.file("kao.txt"), "a\tb\tc\r\n");
    ::mkdir(dir.file("folder").c_str(), 0700);
    try {
        MakeBunruiFile(dir.file("kao.txt"), dir.file("nofolder/x.bnr"), "IME");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "不正なﾌｧｲﾙ名です");
    }
    try {
        MakeBunruiFile(dir.file("kao.txt"), dir.file("folder"), "IME");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "ﾌｧｲﾙへのｱｸｾｽが拒否されました");
    }
}

// Writing over the face file would destroy the user's faces. The three targets are the same path,
// that path spelt with /./ and a symbolic link, so comparing path strings would catch only the
// first.
TEST(Generator, RefusesToReplaceTheFaceFile)
{
    TempDir dir;
    const std::string kao = dir.file("kao.txt");
    const std::string bytes = "a\tb\tc\r\n";
    writeBytes(kao, bytes);
    ASSERT_EQ(::symlink(kao.c_str(), dir.file("link.bnr").c_str()), 0);
    for (const std::string& target : {kao, dir.path() + "/./kao.txt", dir.file("link.bnr")}) {
        try {
            MakeBunruiFile(kao, target, "IME");
            FAIL() << "no error for " << target;
        } catch (const NikoribaError& e) {
            EXPECT_STREQ(e.what(), "分類ファイルと顔文字ファイルが同じです");
        }
        EXPECT_EQ(readBytes(kao), bytes);
    }
}

// Renaming over the target needs only the folder's permission; a target its
// owner made read-only must stay all the same.
TEST(Generator, ReadOnlyTargetStays)
{
    TempDir dir;
    // The folder is open to everyone, so that a refusal comes from the mode of the target and not
    // from being unable to create a file beside it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    writeBytes(dir.file("kao.txt"), "a\tb\tc\r\n");
    const std::string bnr = dir.file("old.bnr");
    writeBytes(bnr, "[Sections]\r\n大事=\r\n");
    ASSERT_EQ(::chmod(bnr.c_str(), 0444), 0);
    // Root is not held back by mode bits, so the call runs in a child without that power. Its
    // outcome comes back as text, and the checks are made out here.
    const ChildRun run = runUnprivileged(dir.path(), [&] {
        try {
            MakeBunruiFile(dir.file("kao.txt"), bnr, "IME");
            return std::string("no error");
        } catch (const FileError& e) {
            return std::string(e.what());
        }
    });
    if (!run.skip.empty())
        GTEST_SKIP() << run.skip;
    EXPECT_EQ(run.text, "ﾌｧｲﾙへのｱｸｾｽが拒否されました");
    EXPECT_EQ(readBytes(bnr), "[Sections]\r\n大事=\r\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kao.txt", "old.bnr"}));
}

// An empty path must not turn into a file in the working folder. The face file lies in a folder of
// its own, so that the working folder starts empty and is_empty can judge it.
TEST(Generator, EmptyTargetPathMakesNoFile)
{
    TempDir faces;
    writeBytes(faces.file("kao.txt"), "a\tb\tc\r\n");
    TempDir dir;
    WorkingFolder here(dir.path());
    ASSERT_TRUE(here.entered());
    try {
        MakeBunruiFile(faces.file("kao.txt"), "", "IME");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "不正なﾌｧｲﾙ名です");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
