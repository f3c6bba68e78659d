/*
 * Checks that an export that fails gives the right message and leaves the folder as it found it.
 * Both exporters stand in one table behind a common signature, and each test goes through that
 * table with a fresh folder per exporter. The parameterised test prepares a way to fail, records
 * the target's bytes and the folder's names, exports, and compares again. The other test exports
 * over the category file and the face file themselves.
 */
#include "core/export/ExportFile.h"

#include "core/export/MozcExport.h"
#include "core/export/QuickPhraseExport.h"
#include "core/io/FileError.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace {

using Export
    = std::function<void(const std::string& bunruiFile, const std::string& kaoFile, const std::string& out)>;

const std::vector<std::pair<std::string, Export>> kExports{
    {"Mozc",
     [](const std::string& bnr, const std::string& kao, const std::string& out) {
         ExportMozcDictionary(bnr, kao, FaceFormat::Ime, out);
     }},
    {"QuickPhrase",
     [](const std::string& bnr, const std::string& kao, const std::string& out) {
         ExportQuickPhrase(bnr, kao, FaceFormat::Ime, out);
     }},
};

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // Directory iteration has no set order, so the names are sorted to make two listings
    // comparable. Subfolders are not entered: out/kept, made by one case, shows up as out.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// One way for an export to fail. The setup is a plain function pointer, so its lambdas can capture
// nothing and get the folder as their argument.
struct WriteFailure {
    const char* name;
    // GoogleTest finds this function through argument-dependent lookup and prints the case's name
    // instead of the bytes of the struct.
    friend void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }
    // Returns the path to export to, in the test's folder.
    std::string (*prepare)(const TempDir& dir);
    std::string message; // %OUT% stands for the path exported to
    bool diskFull;       // writes past a few bytes fail
};

class ExportWriteFailureTest : public testing::TestWithParam<WriteFailure>
{};

TEST_P(ExportWriteFailureTest, IsReportedAndLeavesEverythingAsItWas)
{
    for (const auto& [name, run] : kExports) {
        SCOPED_TRACE(name);
        TempDir dir;
        writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ねこ"}}}));
        writeBytes(dir.file("k.txt"), imeText({{"ねこ", "(=^・^=)"}}));
        // The setup adds files or removes the face file, so it has to run before the state to
        // compare with is recorded.
        const std::string out = GetParam().prepare(dir);
        // False when a folder stands at the path or when its parent is a file; the message and the
        // folder's listing are then what is checked.
        const bool fileThere = std::filesystem::is_regular_file(out);
        const std::string before = fileThere ? readBytes(out) : "";
        const std::vector<std::string> namesBefore = filesIn(dir.path());
        {
            // The limit starts after the setup, whose earlier export of 18 bytes would not fit
            // into 10, and ends with this block, before the next round writes its input files.
            FileSizeLimit limit(GetParam().diskFull ? 10 : RLIM_INFINITY);
            try {
                run(dir.file("k.bnr"), dir.file("k.txt"), out);
                ADD_FAILURE() << "no error";
            } catch (const NikoribaError& e) {
                std::string expected = GetParam().message;
                // The mark is five characters long. The message for a missing face file does not
                // contain it, so find returns npos and the text is used unchanged.
                if (const std::size_t at = expected.find("%OUT%"); at != std::string::npos)
                    expected.replace(at, 5, out);
                EXPECT_EQ(e.what(), expected);
            }
        }
        if (fileThere) {
            EXPECT_EQ(readBytes(out), before) << "a failed export changed the file";
        }
        EXPECT_EQ(filesIn(dir.path()), namesBefore) << "a temporary file was left behind";
    }
}

// DiskFull fails through the file size limit, so it expects the text for a file that is too large,
// not the one for a full disk.
INSTANTIATE_TEST_SUITE_P(
    Exports, ExportWriteFailureTest,
    testing::Values(WriteFailure{"DiskFull",
                                 [](const TempDir& dir) {
                                     writeBytes(dir.file("out"), "an earlier export\n");
                                     return dir.file("out");
                                 },
                                 "%OUT% に書き込めません。\nファイルが大きすぎます",
                                 true},
                    WriteFailure{"FileWhereTheFolderWas",
                                 [](const TempDir& dir) {
                                     writeBytes(dir.file("folder"), "x");
                                     return dir.file("folder/out");
                                 },
                                 "%OUT% に書き込めません。\nフォルダーのはずの場所にファイルがあります",
                                 false},
                    WriteFailure{"FolderWhereTheFileWas",
                                 [](const TempDir& dir) {
                                     ::mkdir(dir.file("out").c_str(), 0700);
                                     writeBytes(dir.file("out/kept"), "x");
                                     return dir.file("out");
                                 },
                                 "%OUT% に書き込めません。\n同じ名前のフォルダーがあります",
                                 false},
                    WriteFailure{"FaceFileMissing",
                                 [](const TempDir& dir) {
                                     // Here the target could be written and the input is what is
                                     // missing. The message names no path, and the earlier export
                                     // still has to survive.
                                     std::filesystem::remove(dir.file("k.txt"));
                                     writeBytes(dir.file("out"), "an earlier export\n");
                                     return dir.file("out");
                                 },
                                 "ﾌｧｲﾙが見つかりません",
                                 false}),
    [](const testing::TestParamInfo<WriteFailure>& test) { return std::string(test.param.name); });

TEST(ExportFile, RefusesToReplaceTheCollection)
{
    for (const auto& [name, run] : kExports) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string bnr = bunruiText({{"A", {"ねこ"}}});
        const std::string kao = imeText({{"ねこ", "(=^・^=)"}});
        writeBytes(dir.file("k.bnr"), bnr);
        writeBytes(dir.file("k.txt"), kao);
        // The second path reaches k.txt through an extra /./, so comparing the two paths as
        // strings would not show that they are the same file.
        for (const auto& [out, message] : std::vector<std::pair<std::string, std::string>>{
                 {dir.file("k.bnr"), "書き出し先が分類ファイルと同じです"},
                 {dir.path() + "/./k.txt", "書き出し先が顔文字ファイルと同じです"}}) {
            try {
                run(dir.file("k.bnr"), dir.file("k.txt"), out);
                ADD_FAILURE() << "no error for " << out;
            } catch (const NikoribaError& e) {
                EXPECT_EQ(e.what(), message);
            }
        }
        EXPECT_EQ(readBytes(dir.file("k.bnr")), bnr);
        EXPECT_EQ(readBytes(dir.file("k.txt")), kao);
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"k.bnr", "k.txt"}));
    }
}

} // namespace
