/*
 * Tests that a collection file stays whole when a writer is killed, when two writers share it and
 * when the write cannot succeed. For kills and sharing, a test starts the program at STORE_WORKER
 * on a file in a temporary folder, kills it or waits for it, then reads the file back and compares
 * it with known content or with the journal the worker kept. The failing writes run in the test
 * process itself, on small tmpfs mounts or on a path that has become a folder. Kill delays are
 * random, so a rerun strikes at other moments.
 */
#include "core/bunrui/BunruiGenerator.h"
#include "core/export/ExportError.h"
#include "core/export/MozcExport.h"
#include "core/export/QuickPhraseExport.h"
#include "core/ini/IniFile.h"
#include "core/ini/IniWriteError.h"
#include "core/io/FileError.h"
#include "core/kaofile/CommonUtil.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; it is handed to posix_spawn so that a
// worker inherits the test's environment.
extern char** environ;

namespace {

// Starts the worker without waiting and gives its pid, which the caller must pass to waitFor so
// that no zombie stays behind. The arguments are taken by value because argv needs writable
// strings that live until the spawn call returns.
pid_t spawnWorker(std::vector<std::string> args)
{
    args.insert(args.begin(), STORE_WORKER);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not grow or change from here on.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // The argument list has to end with a null pointer, which is how posix_spawn finds its length.
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, STORE_WORKER, nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// Gives the raw wait status, not the exit code: 0 means a normal exit with code 0, and WIFSIGNALED
// tells whether a signal ended the process.
int waitFor(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Every line is a section header, a key line or blank: the file parses.
bool parses(const std::string& bytes)
{
    // For "[A]\r\nx=\r\n" the first end is 3 and pos becomes 5, the second end is 7 and pos
    // becomes 9, the size, so the file parses. Cut to "[A]\r\nx" it fails at pos 5, where no line
    // end follows. An empty file parses.
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos)
            return false; // the store ends every line it writes
        const std::string line = bytes.substr(pos, end - pos);
        // The size is tested first because front() and back() must not be called on an empty line.
        const bool header = line.size() >= 2 && line.front() == '[' && line.back() == ']';
        if (!line.empty() && !header && line.find('=') == std::string::npos)
            return false;
        pos = end + 2;
    }
    return true;
}

// Opens the file anew on each call, since the tests ask again after another process has changed
// it.
std::vector<std::string> keysOf(const std::string& path, const std::string& section)
{
    std::vector<std::string> keys;
    TIniFile(path).ReadSection(section, keys);
    return keys;
}

// Counts the direct entries of the folder: a subfolder counts as one and its content is not looked
// at.
std::size_t filesIn(const std::string& folder)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// その他 and two categories, with 60 readings spread over the three.
std::vector<std::string> seedCollection(const std::string& path)
{
    const std::string sonota = SonotaBunrui;
    std::vector<std::string> readings;
    std::string sections[3];
    for (int i = 0; i < 60; ++i) {
        readings.push_back("\x82\xA0" + std::to_string(i)); // あN
        // Reading 0 goes to the first section, 1 to P, 2 to Q, 3 to the first again, which makes
        // 20 in each. The returned list is what everyReadingOnce later checks against.
        sections[i % 3] += readings.back() + "=\r\n";
    }
    writeBytes(path,
               "[Sections]\r\n" + sonota + "=\r\nP=\r\nQ=\r\n\r\n[" + sonota + "]\r\n" + sections[0]
                   + "\r\n[P]\r\n" + sections[1] + "\r\n[Q]\r\n" + sections[2]);
    return readings;
}

// Every reading stands in exactly one listed category, and no category is
// listed twice.
::testing::AssertionResult everyReadingOnce(const std::string& path, const std::vector<std::string>& readings)
{
    const std::vector<std::string> listed = keysOf(path, "Sections");
    const std::set<std::string> unique(listed.begin(), listed.end());
    if (unique.size() != listed.size())
        return ::testing::AssertionFailure() << "a category is listed twice";
    // A multiset keeps repeats, so a reading filed under both P and Q counts 2, and one left in a
    // section that is not listed counts 0. Both fail below.
    std::multiset<std::string> filed;
    for (const std::string& name : listed) {
        for (const std::string& reading : keysOf(path, name))
            filed.insert(reading);
    }
    for (const std::string& reading : readings) {
        if (filed.count(reading) != 1)
            return ::testing::AssertionFailure()
                   << reading << " is filed " << filed.count(reading) << " times";
    }
    // By now each expected reading is known to occur exactly once, so a larger total can only come
    // from keys that were never seeded: 61 entries against 60 readings fail here.
    if (filed.size() != readings.size())
        return ::testing::AssertionFailure() << "readings appeared from nowhere";
    return ::testing::AssertionSuccess();
}

// The journal's whole lines, without their end marks; a line a kill cut
// short is left out.
std::vector<std::vector<std::string>> journalLines(const std::string& path)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(readBytes(path));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        // Splits at white space, so "B P P Q ." gives five words and is kept as four. A line cut
        // to "B P P" lacks the closing dot and is dropped.
        std::vector<std::string> whole{std::istream_iterator<std::string>(words),
                                       std::istream_iterator<std::string>()};
        if (whole.empty() || whole.back() != ".")
            continue;
        whole.pop_back();
        lines.push_back(std::move(whole));
    }
    return lines;
}

TEST(CrashSafety, KilledStoreLosesNoReading)
{
    TempDir dir;
    const std::string path = dir.file("Kao.bnr");
    std::string bytes = "[Sections]\r\nA=\r\nB=\r\n\r\n[A]\r\n";
    std::vector<std::string> readings;
    for (int i = 0; i < 40; ++i) {
        readings.push_back("\x82\xA0" + std::to_string(i)); // あN
        bytes += readings.back() + "=\r\n";
    }
    writeBytes(path, bytes);

    std::mt19937 random(std::random_device{}());
    int killedMidRun = 0;
    for (int round = 0; round < 40; ++round) {
        // The file is not reset between rounds: each worker starts from whatever the last kill
        // left, so damage would carry on into later rounds.
        const pid_t worker = spawnWorker({"move", path, "1000"});
        ::usleep(1000 + random() % 40000);
        ::kill(worker, SIGKILL);
        // A worker that finished before the kill is a zombie until it is waited for, so its pid
        // cannot have passed to another process. It reports a normal exit and is not counted.
        if (WIFSIGNALED(waitFor(worker)))
            ++killedMidRun;

        const std::string now = readBytes(path);
        ASSERT_TRUE(parses(now)) << "round " << round << ":\n" << now;
        const std::vector<std::string> a = keysOf(path, "A");
        const std::vector<std::string> b = keysOf(path, "B");
        // The union of both sections: a reading passes if it stands in A or in B, wherever the
        // moves had brought it when the worker died.
        std::set<std::string> filed(a.begin(), a.end());
        filed.insert(b.begin(), b.end());
        for (const std::string& reading : readings)
            ASSERT_EQ(filed.count(reading), 1u) << "round " << round << " lost " << reading;
        ASSERT_EQ(keysOf(path, "Sections"), (std::vector<std::string>{"A", "B"}));
    }
    // Without this the test could pass with every worker ending before its kill, having shown
    // nothing.
    EXPECT_GT(killedMidRun, 0) << "no run was killed before it ended";
}

// Killed at random during adds, deletes, renames, category moves and
// reading moves: the file is always the one before or after an edit.
TEST(CrashSafety, KilledEditsLoseNoCategoryAndNoReading)
{
    TempDir dir;
    const std::string path = dir.file("Kao.bnr");
    const std::vector<std::string> readings = seedCollection(path);
    std::mt19937 random(std::random_device{}());
    int killedMidEdit = 0;
    for (int round = 0; round < 40; ++round) {
        // A journal of its own for each round, so its appearance shows that this worker has
        // started, and no lines of an earlier round are read.
        const std::string journal = dir.file("journal" + std::to_string(round));
        const pid_t worker = spawnWorker(
            {"edits", path, "w" + std::to_string(round) + "_", "1000", std::to_string(random()), journal});
        // Started (a sanitizer build starts slowly), then killed at random.
        for (int wait = 0; wait < 2000 && !exists(journal); ++wait)
            ::usleep(1000);
        ::usleep(random() % 40000);
        ::kill(worker, SIGKILL);
        waitFor(worker);

        const std::string now = readBytes(path);
        ASSERT_TRUE(parses(now)) << "round " << round << ":\n" << now;
        ASSERT_TRUE(everyReadingOnce(path, readings)) << "round " << round;
        // Every category listed before the last edit began is still listed,
        // but the one it renamed or deleted; a finished edit left its list.
        const auto lines = journalLines(journal);
        // Searches backwards for the last "B" line, written before an edit. Its word 1 is the
        // category being edited and the words from 2 on are the list as it stood. The emptiness
        // test is needed because a line holding just the dot becomes an empty entry.
        const auto before = std::find_if(lines.rbegin(), lines.rend(), [](const auto& words) {
            return !words.empty() && words[0] == "B";
        });
        if (before == lines.rend())
            continue;
        const std::vector<std::string> listed = keysOf(path, "Sections");
        // With "B P P Q R" the loop passes over P, which the edit may have removed or renamed, and
        // demands Q and R exactly once each.
        for (std::size_t i = 2; i < before->size(); ++i) {
            if ((*before)[i] != (*before)[1]) {
                ASSERT_EQ(std::count(listed.begin(), listed.end(), (*before)[i]), 1)
                    << "round " << round << " lost " << (*before)[i];
            }
        }
        // A line after the last "B" means that the edit was finished and noted, so the file must
        // match that list exactly, order included. If "B" is the last line, the kill came before
        // the edit was noted and either outcome is allowed.
        if (before != lines.rbegin()) {
            const std::vector<std::string> after(lines.back().begin() + 1, lines.back().end());
            ASSERT_EQ(listed, after) << "round " << round;
        } else {
            ++killedMidEdit;
        }
    }
    EXPECT_GT(killedMidEdit, 0) << "no edit was killed before it ended";
}

TEST(CrashSafety, KilledGeneratorLeavesTargetWhole)
{
    TempDir dir;
    const std::string kao = dir.file("Kao.txt");
    std::string faces;
    for (int i = 0; i < 200000; ++i)
        faces += "r" + std::to_string(i / 3) + "\t(^_^)\tn\r\n";
    writeBytes(kao, faces);
    const std::string expected = dir.file("expected.bnr");
    // An undisturbed run in this process gives the bytes a finished worker must match, so both
    // have to produce identical output from the same input.
    MakeBunruiFile(kao, expected, "IME");
    const std::string whole = readBytes(expected);

    const std::string target = dir.file("target.bnr");
    const std::string old = "[Sections]\r\nold=\r\n";
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 15; ++round) {
        // Put back in each round, so that a complete file from an earlier round cannot hide a
        // failure in this one.
        writeBytes(target, old);
        const pid_t worker = spawnWorker({"generate", kao, target});
        ::usleep(random() % 60000);
        ::kill(worker, SIGKILL);
        waitFor(worker);
        const std::string now = readBytes(target);
        ASSERT_TRUE(now == old || now == whole)
            << "round " << round << ": a partial file replaced the target";
    }
}

TEST(Concurrency, TwoCopiesLoseNoChange)
{
    TempDir dir;
    const std::string path = dir.file("Kao.bnr");
    const pid_t first = spawnWorker({"keys", path, "x", "500"});
    const pid_t second = spawnWorker({"keys", path, "y", "500"});
    EXPECT_EQ(waitFor(first), 0);
    EXPECT_EQ(waitFor(second), 0);
    const std::vector<std::string> keys = keysOf(path, "S");
    const std::set<std::string> unique(keys.begin(), keys.end());
    // The total catches repeats and strays, and the loop below catches losses: 500 keys with x and
    // 500 with y.
    EXPECT_EQ(keys.size(), 1000u);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(unique.count("x" + std::to_string(i)), 1u);
        EXPECT_EQ(unique.count("y" + std::to_string(i)), 1u);
    }
}

// Two copies of the program editing one file side by side lose no category
// and no reading.
TEST(Concurrency, TwoCopiesEditingLoseNoCategoryAndNoReading)
{
    TempDir dir;
    const std::string path = dir.file("Kao.bnr");
    const std::vector<std::string> readings = seedCollection(path);
    const std::string journals[] = {dir.file("x.journal"), dir.file("y.journal")};
    const pid_t first = spawnWorker({"edits", path, "x", "300", "1", journals[0]});
    const pid_t second = spawnWorker({"edits", path, "y", "300", "2", journals[1]});
    EXPECT_EQ(waitFor(first), 0);
    EXPECT_EQ(waitFor(second), 0);

    EXPECT_TRUE(everyReadingOnce(path, readings));
    // The three seeded categories must outlast the edits; what either copy reports as its own at
    // the end is added to them.
    std::set<std::string> expected{SonotaBunrui, "P", "Q"};
    std::size_t own = 0;
    for (const std::string& journal : journals) {
        const auto lines = journalLines(journal);
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(lines.back().front(), "own");
        expected.insert(lines.back().begin() + 1, lines.back().end());
        // The first word is the tag "own", so a line of n words names n - 1 categories. The total
        // must not be 0, or the comparison below would cover only the seeded ones.
        own += lines.back().size() - 1;
    }
    EXPECT_GT(own, 0u);
    const std::vector<std::string> listed = keysOf(path, "Sections");
    // Compared as sets, because the order depends on how the two copies interleaved. Repeats have
    // already been ruled out by everyReadingOnce.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
}

TEST(FailingWrites, FileReplacedByFolderBetweenOperations)
{
    TempDir dir;
    const std::string path = dir.file("Kao.bnr");
    TIniFile ini(path);
    ini.WriteString("Sections", "A", "");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    // With a file inside, the folder cannot be removed by a plain rmdir, and its content shows
    // later that nothing was touched.
    writeBytes(path + "/inside", "x");
    try {
        ini.WriteString("Sections", "B", "");
        FAIL() << "no error";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), path + " に書き込めません");
    }
    EXPECT_THROW(ini.EraseSection("Sections"), IniWriteError);
    // Unlike the two calls before it, this one is expected to return without an exception on the
    // same path.
    ini.DeleteKey("Sections", "A");
    EXPECT_EQ(readBytes(path + "/inside"), "x");
    // Filled beforehand to show that a failed read empties the list and does not leave old keys in
    // it.
    std::vector<std::string> keys{"stale"};
    ini.ReadSection("Sections", keys);
    EXPECT_TRUE(keys.empty());
}

// A small tmpfs, mounted for the test when it runs as root.
class FullDisk : public testing::Test
{
protected:
    // A skip here keeps the test body from running, but TearDown is still called, which is why
    // mounted records whether there is anything to unmount.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        if (::mount("tmpfs", dir.path().c_str(), "tmpfs", mountFlags(), "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override
    {
        // Runs before dir is destroyed, so the temporary folder is removed only after the mount is
        // off it. MNT_DETACH takes it off even while something in it is still open.
        if (mounted)
            ::umount2(dir.path().c_str(), MNT_DETACH);
    }
    // Called from SetUp and not from a constructor, so the override in ReadOnlyDisk takes effect.
    virtual unsigned long mountFlags() const { return 0; }

    TempDir dir;
    bool mounted = false;
};

// The same, mounted read-only.
class ReadOnlyDisk : public FullDisk
{
protected:
    unsigned long mountFlags() const override { return MS_RDONLY; }
};

// Runs both exports of a small collection kept elsewhere into folder, and
// gives what each reported.
std::vector<std::string> exportInto(const std::string& folder)
{
    // The inputs lie in a folder of their own, so they take no room on the disk under test and can
    // be written even if that disk is read-only.
    TempDir collection;
    std::vector<std::pair<std::string, std::string>> faces;
    for (int i = 0; i < 5000; ++i)
        faces.emplace_back("ねこ", "(=^・^=)" + std::to_string(i));
    writeBytes(collection.file("k.bnr"), bunruiText({{"A", {"ねこ"}}}));
    writeBytes(collection.file("k.txt"), imeText(faces));
    std::vector<std::string> reported;
    // Each export has its own try, so a failure of the first does not stop the second and the
    // result has two entries in this order. An exception other than ExportError leaves the
    // function.
    for (const auto& run :
         {std::function<void()>([&] {
              ExportMozcDictionary(
                  collection.file("k.bnr"), collection.file("k.txt"), FaceFormat::Ime, folder + "/mozc.txt");
          }),
          std::function<void()>([&] {
              ExportQuickPhrase(collection.file("k.bnr"),
                                collection.file("k.txt"),
                                FaceFormat::Ime,
                                folder + "/q/nikoriba.mb");
          })}) {
        try {
            run();
            reported.push_back("written");
        } catch (const ExportError& e) {
            reported.push_back(e.what());
        }
    }
    return reported;
}

TEST_F(FullDisk, ExportsNameTheFileAndTheFullDisk)
{
    ASSERT_EQ(::mkdir(dir.file("q").c_str(), 0755), 0);
    EXPECT_EQ(exportInto(dir.path()),
              (std::vector<std::string>{dir.file("mozc.txt") + " に書き込めません。\nディスクがいっぱいです",
                                        dir.file("q/nikoriba.mb")
                                            + " に書き込めません。\nディスクがいっぱいです"}));
    EXPECT_EQ(filesIn(dir.path()), 1u) << "a temporary file was left behind"; // the folder q
    EXPECT_EQ(filesIn(dir.file("q")), 0u) << "a temporary file was left behind";
}

TEST_F(ReadOnlyDisk, ExportsNameTheFileAndTheReadOnlyDisk)
{
    // The folder q cannot be made on this disk, yet the message for the second export must still
    // name the full path and the read-only disk.
    EXPECT_EQ(
        exportInto(dir.path()),
        (std::vector<std::string>{dir.file("mozc.txt") + " に書き込めません。\n読み取り専用です",
                                  dir.file("q/nikoriba.mb") + " に書き込めません。\n読み取り専用です"}));
    EXPECT_EQ(filesIn(dir.path()), 0u);
}

TEST_F(FullDisk, StoreAndGeneratorLeaveFilesAsTheyWere)
{
    const std::string path = dir.file("Kao.bnr");
    std::string bytes = "[Sections]\r\nA=\r\n\r\n[A]\r\n";
    // The size grows with each pass, so naming the key after it makes all keys different. The
    // result is just over 40 KiB: it fits the 64 KiB disk once, but a second copy beside it does
    // not.
    while (bytes.size() < 40 * 1024)
        bytes += "reading" + std::to_string(bytes.size()) + "=\r\n";
    writeBytes(path, bytes);
    ASSERT_EQ(readBytes(path), bytes) << "the test file does not fit";
    TIniFile ini(path);
    try {
        ini.WriteString("A", "new", "");
        FAIL() << "no error on a full disk";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), path + " に書き込めません");
    }
    // Even an edit that shortens the file has to fail here and keep the old bytes.
    EXPECT_THROW(ini.EraseSection("Sections"), IniWriteError);
    EXPECT_EQ(readBytes(path), bytes);

    std::string lines;
    for (int i = 0; i < 4000; ++i)
        lines += "r" + std::to_string(i) + "\tf\tn\r\n";
    TempDir elsewhere;
    writeBytes(elsewhere.file("faces.txt"), lines);
    try {
        MakeBunruiFile(elsewhere.file("faces.txt"), path, "IME");
        FAIL() << "no error on a full disk";
    } catch (const FileError& e) {
        // 28 is ENOSPC on Linux, no space left on the device.
        EXPECT_STREQ(e.what(), "I/O ｴﾗｰ (28)");
    }
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_EQ(filesIn(dir.path()), 2u) << "a temporary file was left behind"; // the file and its lock
}

} // namespace
