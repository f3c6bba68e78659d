/*
 * Pins the message an export shows when it cannot write its file: one line naming the path, then
 * one giving the cause picked from the errno value. A table checks the cause alone and inside the
 * whole message, and a second test checks that FileError keeps its own wording for such codes. The
 * last test sends both exports into a folder closed to writing and compares what they throw.
 */
#include "core/export/ExportError.h"

#include "core/export/MozcExport.h"
#include "core/export/QuickPhraseExport.h"
#include "core/io/FileError.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(ExportError, NamesTheFileAndTheCause)
{
    // Codes may share a text, as ENOSPC and EDQUOT do. A code without a text of its own gives the
    // general one with its number: ETXTBSY is 26 on Linux and ends in (26), and 0 is treated the
    // same way.
    const struct {
        int errorCode;
        const char* cause;
    } cases[] = {
        {ENOSPC, "ディスクがいっぱいです"},
        {EDQUOT, "ディスクがいっぱいです"},
        {EROFS, "読み取り専用です"},
        {EACCES, "書き込む権限がありません"},
        {EPERM, "書き込む権限がありません"},
        {ENOENT, "フォルダーがありません"},
        {ENOTDIR, "フォルダーのはずの場所にファイルがあります"},
        {EISDIR, "同じ名前のフォルダーがあります"},
        {EFBIG, "ファイルが大きすぎます"},
        {ENAMETOOLONG, "名前が長すぎます"},
        {EMFILE, "開いているファイルが多すぎます"},
        {ENFILE, "開いているファイルが多すぎます"},
        {EIO, "ディスクの読み書きに失敗しました"},
        {ETXTBSY, "エラーが起きました (26)"},
        {0, "エラーが起きました (0)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportError::Cause(c.errorCode), c.cause) << c.errorCode;
        EXPECT_EQ(ExportError("/home/u/辞書.txt", c.errorCode).what(),
                  std::string("/home/u/辞書.txt に書き込めません。\n") + c.cause)
            << c.errorCode;
    }
}

// The texts the file errors of the lists and the category file have stay
// theirs.
TEST(ExportError, LeavesTheFileErrorsAsTheyWere)
{
    EXPECT_STREQ(FileError::fromErrno(ENOSPC, "/tmp/x").what(), "I/O ｴﾗｰ (28)");
    EXPECT_STREQ(FileError::fromErrno(EROFS, "/tmp/x").what(), "ﾌｧｲﾙへのｱｸｾｽが拒否されました");
    EXPECT_STREQ(FileError::fromErrno(EACCES, "/tmp/x").what(), "ﾌｧｲﾙへのｱｸｾｽが拒否されました");
}

// A folder the user may not write in: both exports name the file, and the
// earlier file stays.
TEST(ExportError, ReadOnlyFolderIsReportedByBothExports)
{
    TempDir dir;
    // The unprivileged run has to get through this folder to reach out, so it is opened to
    // everyone.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ねこ"}}}));
    writeBytes(dir.file("k.txt"), imeText({{"ねこ", "(=^・^=)"}}));
    const std::string folder = dir.file("out");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    writeBytes(folder + "/mozc.txt", "earlier");
    // The earlier file is writable by everyone, which leaves the folder's mode as the one thing
    // that can stop the export. The folder is closed last, when the file is in place.
    ASSERT_EQ(::chmod((folder + "/mozc.txt").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const ChildRun run = runUnprivileged(dir.path(), [&] {
        std::string seen;
        try {
            ExportMozcDictionary(dir.file("k.bnr"), dir.file("k.txt"), FaceFormat::Ime, folder + "/mozc.txt");
            seen += "written;";
        } catch (const ExportError& e) {
            seen += std::string(e.what()) + ";";
        }
        try {
            // The folder q does not exist, yet the message expected is the one for missing
            // permission, not the one for a missing folder.
            ExportQuickPhrase(dir.file("k.bnr"), dir.file("k.txt"), FaceFormat::Ime, folder + "/q/n.mb");
            seen += "written;";
        } catch (const ExportError& e) {
            seen += std::string(e.what()) + ";";
        }
        return seen;
    });
    if (!run.skip.empty())
        GTEST_SKIP() << run.skip;
    EXPECT_EQ(run.text,
              folder + "/mozc.txt に書き込めません。\n書き込む権限がありません;" + folder
                  + "/q/n.mb に書き込めません。\n書き込む権限がありません;");
    EXPECT_EQ(readBytes(folder + "/mozc.txt"), "earlier");
}

} // namespace
