/*
 * Saves and loads a shortcut record through real files in temporary folders. The first test goes
 * through the default path, the second gives damaged bytes to Load and bad values to Save, and the
 * last puts a plain file where a folder is needed. The expected bytes pin the form on disk: a
 * header line, then one line with the trigger.
 */
#include "core/state/ShortcutRecord.h"

#include "core/io/FileError.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(ShortcutRecordTest, SavedTriggerReadsBackFromTheStateFolder)
{
    ScopedEnvironment environment({"XDG_STATE_HOME"});
    TempDir dir;
    // Set before DefaultPath() is first called, so that the record lands in the temporary folder.
    ScopedEnvironment::set("XDG_STATE_HOME", dir.path());
    ASSERT_EQ(ShortcutRecord::DefaultPath(), dir.path() + "/nikoriba/global-shortcut");
    ShortcutRecord record(ShortcutRecord::DefaultPath());
    EXPECT_EQ(record.Load(), "");
    ASSERT_TRUE(record.Save("LOGO+semicolon"));
    EXPECT_EQ(readBytes(ShortcutRecord::DefaultPath()), "# nikoriba global shortcut 1\nLOGO+semicolon\n");
    ASSERT_TRUE(record.Save("CTRL+ALT+k"));
    EXPECT_EQ(ShortcutRecord(ShortcutRecord::DefaultPath()).Load(), "CTRL+ALT+k");
}

TEST(ShortcutRecordTest, OnlyItsOwnFormReadsAndOnlyThatIsWritten)
{
    TempDir dir;
    const std::string header = "# nikoriba global shortcut 1\n";
    // One broken rule each: no header, no final newline, a space in the trigger, an empty trigger,
    // a second line, another header.
    const std::vector<std::string> damaged{"LOGO+k\n",
                                           header + "LOGO+k",
                                           header + "a b\n",
                                           header + "\n",
                                           header + "a\nb\n",
                                           "# nikoriba portal token 1\nLOGO+k\n"};
    for (const std::string& bytes : damaged) {
        writeBytes(dir.file("r"), bytes);
        EXPECT_EQ(ShortcutRecord(dir.file("r")).Load(), "") << bytes;
    }
    ShortcutRecord record(dir.file("r"));
    ASSERT_TRUE(record.Save("LOGO+k"));
    // A refused value gives false and leaves the earlier record in place, which the last Load
    // checks.
    for (const std::string& bad :
         {std::string(), std::string("a b"), std::string(ShortcutRecord::MaxBytes + 1, 'x')})
        EXPECT_FALSE(record.Save(bad));
    EXPECT_EQ(record.Load(), "LOGO+k");
}

TEST(ShortcutRecordTest, FailedWriteThrowsAndWritesNothing)
{
    TempDir dir;
    writeBytes(dir.file("file"), "x");
    // A path that runs through a plain file cannot be made into folders.
    EXPECT_THROW(ShortcutRecord(dir.file("file") + "/nikoriba/global-shortcut").Save("LOGO+k"), FileError);
    EXPECT_EQ(readBytes(dir.file("file")), "x");
}

} // namespace
