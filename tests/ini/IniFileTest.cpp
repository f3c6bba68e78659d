/*
 * Drives TIniFile on real files in a temporary folder and compares the bytes left on disk, since
 * the order of lines, their ends and the blank lines between sections all count. Fixed examples
 * pin down single rules, then two random tests hold WriteString and ReadSection against plain
 * line-by-line models, over 3000 generated files each. Further tests cover failure and ownership:
 * a refused or unfinished write has to raise IniWriteError, keep the old bytes and leave no
 * temporary file, while DeleteKey stays silent. AtomicFile and FileLock are also called directly,
 * for the names they use beside the target and for their answer to an empty path.
 */
#include "core/ini/IniFile.h"

#include "core/ini/IniWriteError.h"
#include "core/io/AtomicFile.h"
#include "core/io/FileLock.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Keys = std::vector<std::string>;

// The list goes in with an entry already in it, so a comparison passes only if ReadSection
// replaces the caller's list, also when the section or the file is missing.
Keys readSection(const std::string& path, const std::string& section)
{
    Keys keys{"stale"};
    TIniFile(path).ReadSection(section, keys);
    return keys;
}

// dir has to stay declared before path, because path is built from it. The file itself does not
// exist until a test writes it.
class IniFileTest : public testing::Test
{
protected:
    TempDir dir;
    std::string path = dir.file("Kao.bnr");
};

// Removing something from a missing file is no error and must leave no trace, not even the lock
// file that a real change puts beside the target.
TEST_F(IniFileTest, MissingFileReadsEmptyAndCreatesNothing)
{
    EXPECT_EQ(readSection(path, "Sections"), Keys{});
    TIniFile ini(path);
    ini.DeleteKey("Sections", "a");
    ini.EraseSection("Sections");
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(FileLock::lockPathFor(path)));
}

TEST_F(IniFileTest, WriteCreatesFileWithCrLf)
{
    TIniFile(path).WriteString("その他", "かお", "");
    EXPECT_EQ(readBytes(path), "[その他]\r\nかお=\r\n");
    EXPECT_EQ(readSection(path, "その他"), Keys{"かお"});
}

// B lands after C and before the blank line, so the gap that separates [S] from [T] stays where it
// was.
TEST_F(IniFileTest, NewKeyGoesAfterLastKeyOfItsSection)
{
    writeBytes(path, "[S]\r\nA=\r\nC=\r\n\r\n[T]\r\nx=\r\n");
    TIniFile(path).WriteString("S", "B", "");
    EXPECT_EQ(readBytes(path), "[S]\r\nA=\r\nC=\r\nB=\r\n\r\n[T]\r\nx=\r\n");
    EXPECT_EQ(readSection(path, "S"), (Keys{"A", "C", "B"}));
}

// Equal bytes alone would not show a needless rewrite. A file replaced by renaming a new one over
// it gets another inode number, so that number is compared too.
TEST_F(IniFileTest, ExistingKeyStaysAndFileIsUntouched)
{
    const std::string bytes = "[S]\r\nA=\r\nB=\r\n";
    writeBytes(path, bytes);
    struct stat before {};
    ::stat(path.c_str(), &before);
    TIniFile(path).WriteString("S", "A", "");
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced although nothing changed";
}

// Erasing takes the header, its keys and the blank line after them, which leaves [Z] first. The
// section then counts as missing, so the first write appends it at the end behind a new blank
// line, and the later writes follow in call order.
TEST_F(IniFileTest, EraseThenRewriteGivesExactOrder)
{
    writeBytes(path, "[Sections]\r\nZ=\r\nQ=\r\n\r\n[Z]\r\nr=\r\n");
    TIniFile ini(path);
    ini.EraseSection("Sections");
    for (const char* name : {"X", "Y", "Z"})
        ini.WriteString("Sections", name, "");
    EXPECT_EQ(readSection(path, "Sections"), (Keys{"X", "Y", "Z"}));
    EXPECT_EQ(readSection(path, "Z"), Keys{"r"});
    EXPECT_EQ(readBytes(path), "[Z]\r\nr=\r\n\r\n[Sections]\r\nX=\r\nY=\r\nZ=\r\n");
}

TEST_F(IniFileTest, ReadingRules)
{
    // Values, comments, empty keys, doubled keys, a doubled section, other
    // line ends, and names that differ only in case or blanks.
    writeBytes(path,
               "top=\r\n"
               "[S]\r\n"
               "a=value\r\n"
               ";b=\r\n"
               "=\r\n"
               "c=\n"
               "a=\r"
               "noequals\r\n"
               " d =\r\n"
               "[s]\r\n"
               "lower=\r\n"
               "[S ]\r\n"
               "blank=\r\n"
               "[S]\r\n"
               "e=\r\n"
               "c=\r\n");
    // "top" stands before any header and belongs to no section. The line ";b=" is a comment and
    // "noequals" has no '=', so neither gives a key, while "=" gives the empty key. The second "a"
    // and "c" are dropped as doubles, and the later [S] still adds "e".
    EXPECT_EQ(readSection(path, "S"), (Keys{"a", "", "c", " d ", "e"}));
    EXPECT_EQ(readSection(path, "s"), Keys{"lower"});
    EXPECT_EQ(readSection(path, "S "), Keys{"blank"});
    EXPECT_EQ(readSection(path, "missing"), Keys{});
    // The first "a" holds "value" and a later "a=" is empty, so this also shows that the first of
    // two equal keys supplies the value.
    EXPECT_EQ(TIniFile(path).ReadString("S", "a", "def"), "value");
    EXPECT_EQ(TIniFile(path).ReadString("S", "zz", "def"), "def");
}

TEST_F(IniFileTest, NoBoundOnSectionSize)
{
    TIniFile ini(path);
    std::string bytes = "[その他]\r\n";
    Keys expected;
    for (int i = 0; i < 3000; ++i) {
        expected.push_back("よみ" + std::to_string(i));
        bytes += expected.back() + "=\r\n";
    }
    writeBytes(path, bytes);
    EXPECT_EQ(readSection(path, "その他"), expected);
}

// Both "k" lines of [A] go, the one in [B] stays. The second call names a key that is not there
// and must leave the bytes alone.
TEST_F(IniFileTest, DeleteKeyRemovesEveryLineOfKeyAndKeepsTheRest)
{
    writeBytes(path, "; note\r\n[A]\r\nk=\r\nm=1\r\nk=\r\n\r\n[B]\r\nk=\r\n");
    TIniFile ini(path);
    ini.DeleteKey("A", "k");
    EXPECT_EQ(readBytes(path), "; note\r\n[A]\r\nm=1\r\n\r\n[B]\r\nk=\r\n");
    ini.DeleteKey("A", "absent");
    EXPECT_EQ(readBytes(path), "; note\r\n[A]\r\nm=1\r\n\r\n[B]\r\nk=\r\n");
}

// A new line ends in CR LF even in a file that uses bare LF or CR, and the old lines are not
// converted to match.
TEST_F(IniFileTest, UntouchedLinesKeepTheirBytes)
{
    writeBytes(path, "[A]\nx=1\n[B]\rq=2\r");
    TIniFile(path).WriteString("A", "y", "");
    EXPECT_EQ(readBytes(path), "[A]\nx=1\ny=\r\n[B]\rq=2\r");
    // The last line has no end here. It must get one first, or the new key would be glued to it as
    // "x=1y=".
    writeBytes(path, "[A]\r\nx=1");
    TIniFile(path).WriteString("A", "y", "");
    EXPECT_EQ(readBytes(path), "[A]\r\nx=1\r\ny=\r\n");
}

TEST_F(IniFileTest, WriteStringChangesValueInPlace)
{
    writeBytes(path, "[N]\r\nBunruiFile=/old\r\nKaoFile=/k\r\n");
    TIniFile(path).WriteString("N", "BunruiFile", "/new");
    EXPECT_EQ(readBytes(path), "[N]\r\nBunruiFile=/new\r\nKaoFile=/k\r\n");
}

TEST_F(IniFileTest, KeepsPermissionBits)
{
    writeBytes(path, "[A]\r\n");
    ::chmod(path.c_str(), 0640);
    TIniFile(path).WriteString("A", "k", "");
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The temporary file is made private; a file that did not exist before gets
// the mode the umask gives any new file.
class NewFileModeTest : public IniFileTest, public testing::WithParamInterface<mode_t>
{};

// The umask belongs to the whole process, so it is put back right after the write, before an
// assertion can leave the test early. The expected mode is what is left of 0666: a umask of 027
// gives 0640.
TEST_P(NewFileModeTest, NewFileTakesItsModeFromTheUmask)
{
    const mode_t before = ::umask(GetParam());
    TIniFile(path).WriteString("A", "k", "");
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~GetParam());
}

INSTANTIATE_TEST_SUITE_P(Umasks, NewFileModeTest, testing::Values(0, 022, 027, 077));

// lstat looks at the link itself where stat would follow it. A replacement renamed over the link
// would turn it into a plain file and leave real.bnr without the key.
TEST_F(IniFileTest, WritesThroughSymbolicLink)
{
    const std::string real = dir.file("real.bnr");
    writeBytes(real, "[A]\r\n");
    ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
    TIniFile(path).WriteString("A", "k", "");
    struct stat st {};
    ::lstat(path.c_str(), &st);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readBytes(real), "[A]\r\nk=\r\n");
}

// WriteString written the plain way, line by line, as a model to compare the
// store against.
std::string modelWriteString(const std::string& current, const std::string& section, const std::string& ident)
{
    // Text and line end are kept apart so that joining them again gives back the same bytes,
    // whatever mix of ends the file has.
    struct Line {
        std::string text, end;
    };
    std::vector<Line> lines;
    for (std::size_t pos = 0; pos < current.size();) {
        std::size_t stop = current.find_first_of("\r\n", pos);
        if (stop == std::string::npos)
            stop = current.size();
        std::size_t next = stop;
        // CR LF counts as one end, a lone CR or LF as one each. At the last byte compare sees a
        // single character, which cannot equal the pair, so the step is 1 and stays inside the
        // string.
        if (next < current.size())
            next += current.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({current.substr(pos, stop - pos), current.substr(stop, next - stop)});
        pos = next;
    }
    // The size check keeps a lone "[" from passing as both the first and the last character. "[]"
    // is a header with an empty name, and "[S]x" is no header at all.
    const auto isHeader
        = [](const std::string& t) { return t.size() >= 2 && t.front() == '[' && t.back() == ']'; };
    const auto keyOf = [](const std::string& t, std::string& key) {
        if (t.empty() || t.front() == ';' || t.find('=') == std::string::npos)
            return false;
        key = t.substr(0, t.find('='));
        return true;
    };
    // Index of the line the new key goes behind: the last header or key line seen in a matching
    // section. Blank lines and comments do not move it, and a second section of the same name
    // does, so the key goes into the last one.
    int insertAfter = -1;
    bool inSection = false;
    bool sectionFound = false;
    bool keyFound = false;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        std::string key;
        if (isHeader(lines[i].text)) {
            inSection = lines[i].text.substr(1, lines[i].text.size() - 2) == section;
            if (inSection) {
                sectionFound = true;
                insertAfter = i;
            }
        } else if (inSection && keyOf(lines[i].text, key)) {
            // The loop does not stop at the first match, so each line of a doubled key is changed.
            // The value is fixed as empty, which is why the comparing test writes nothing but "".
            if (key == ident) {
                keyFound = true;
                lines[i].text = ident + "="; // the key takes the value written
            }
            insertAfter = i;
        }
    }
    std::string out;
    if (keyFound) {
        for (const Line& line : lines)
            out += line.text + line.end;
        return out;
    }
    // A missing section is appended behind a blank line, after closing an unfinished last line. So
    // "a=" grows to "a=", a blank line, "[S]" and the key, while an empty file starts directly
    // with the header.
    if (!sectionFound) {
        out = current;
        if (!out.empty()) {
            if (out.back() != '\r' && out.back() != '\n')
                out += "\r\n";
            out += "\r\n";
        }
        return out + "[" + section + "]\r\n" + ident + "=\r\n";
    }
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        out += lines[i].text + lines[i].end;
        // Only the last line can lack an end. If the key goes behind that line, CR LF comes first
        // to keep the two apart.
        if (i == insertAfter)
            out += (lines[i].end.empty() ? "\r\n" : "") + ident + "=\r\n";
    }
    return out;
}

// The seed is fixed, so each run builds the same files and a failure can be repeated.
TEST_F(IniFileTest, WriteStringAgreesWithLineByLineModel)
{
    // Pieces are joined with nothing between them, so "[", "S" and "]" can form a header, and "a"
    // before "b=1" makes the key "ab". CR LF is listed three times to make proper line ends more
    // frequent.
    const std::vector<std::string> pieces{"[S]",
                                          "[T]",
                                          "[S ]",
                                          "[",
                                          "]",
                                          "a=",
                                          "b=1",
                                          "=",
                                          ";a=",
                                          "a",
                                          "S",
                                          "[S]x",
                                          "ab=",
                                          "\r\n",
                                          "\r",
                                          "\n",
                                          "\r\n",
                                          "\r\n"};
    std::mt19937 random(4242);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        // Zero pieces is a possible draw and gives an empty file.
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];
        writeBytes(path, bytes);
        const std::string section = random() % 2 ? "S" : "T";
        // Each of the three keys comes up about a third of the time. No piece contains "c", so
        // that key is always new and takes the inserting path, while "a" and "ab" may already be
        // there.
        const std::string ident = random() % 3 == 0 ? "a" : random() % 2 ? "ab" : "c";
        TIniFile(path).WriteString(section, ident, "");
        const std::string expected = modelWriteString(bytes, section, ident);
        ASSERT_EQ(readBytes(path), expected)
            << "file " << testing::PrintToString(bytes) << " section " << section << " key " << ident;
    }
}

// ReadSection written the plain way: every line split, each header
// switching the section on or off, each key kept the first time.
Keys modelReadSection(const std::string& current, const std::string& section)
{
    Keys keys;
    bool inSection = false;
    for (std::size_t pos = 0; pos < current.size();) {
        std::size_t stop = current.find_first_of("\r\n", pos);
        if (stop == std::string::npos)
            stop = current.size();
        const std::string text = current.substr(pos, stop - pos);
        pos = stop;
        if (pos < current.size())
            pos += current.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
        // Just the outer brackets are cut off, so "[[S]]" opens the section "[S]". Headers are
        // tested before keys, which makes "[a=]" a header and "[a=" the key "[a".
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            inSection = text.substr(1, text.size() - 2) == section;
            continue;
        }
        if (!inSection || text.empty() || text.front() == ';' || text.find('=') == std::string::npos)
            continue;
        const std::string key = text.substr(0, text.find('='));
        // Searching the list itself keeps the order of first appearance, which a sorted set would
        // lose.
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    return keys;
}

// Random files over the bytes the rules care about: headers in and out of
// place, "[" inside lines and keys, doubled sections and keys, every line end.
TEST_F(IniFileTest, ReadSectionAgreesWithLineByLineModel)
{
    const std::vector<std::string> pieces{"[S]", "[T]", "[S ]", "[S",  "[",  "]",    "[]",   "[[S]]",
                                          "a=",  "b=1", "=",    ";a=", "a",  "S",    "[S]x", "x[S]",
                                          "[a=", "ab=", "\r\n", "\r",  "\n", "\r\n", "\r\n"};
    std::mt19937 random(2468);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];
        writeBytes(path, bytes);
        // The odd names can all turn up in the generated files: "[]" gives the empty one, "[[S]]"
        // gives "[S]", and "[" with "a=" and "]" gives "a=".
        for (const std::string section : {"S", "T", "S ", "", "[S]", "a="}) {
            ASSERT_EQ(readSection(path, section), modelReadSection(bytes, section))
                << "file " << testing::PrintToString(bytes) << " section " << testing::PrintToString(section);
        }
    }
}

// PrintTo is found by GoogleTest and puts the case name into its messages in place of a dump of
// the object.
struct WriteFailure {
    const char* name;
    friend void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }
    std::string relativePath;
};

class IniWriteFailureTest : public testing::TestWithParam<WriteFailure>
{};

// Only the write has to fail in both cases. Erasing may pass without an error, but if it does
// raise one, the message must be the same, with the path at its front.
TEST_P(IniWriteFailureTest, RaisesWriteErrorWithPath)
{
    TempDir dir;
    ::mkdir(dir.file("folder").c_str(), 0700);
    const std::string path = dir.file(GetParam().relativePath);
    TIniFile ini(path);
    for (int op = 0; op < 2; ++op) {
        try {
            if (op == 0)
                ini.WriteString("Sections", "a", "");
            else
                ini.EraseSection("Sections");
            if (op == 1)
                continue; // erasing from a file that is not there is fine
            FAIL() << "no error";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), path + " に書き込めません");
        }
    }
    // An exception escaping from here would fail the test, so the call needs no check of its own.
    ini.DeleteKey("Sections", "a"); // reports nothing
}

INSTANTIATE_TEST_SUITE_P(Causes, IniWriteFailureTest,
                         testing::Values(WriteFailure{"MissingFolder", "nofolder/Kao.bnr"},
                                         WriteFailure{"FolderAtPath", "folder"}),
                         [](const testing::TestParamInfo<WriteFailure>& test) {
                             return std::string(test.param.name);
                         });

// The file is 2525 bytes once "first" is in, so the limit is 1262. Adding a key makes it longer
// and erasing [Sections] takes off just 22 bytes, so neither result fits.
TEST_F(IniFileTest, FullDiskLeavesFileAsItWas)
{
    std::string bytes = "[Sections]\r\nA=\r\nB=\r\n\r\n[A]\r\n";
    for (int i = 0; i < 200; ++i)
        bytes += "reading" + std::to_string(i) + "=\r\n";
    writeBytes(path, bytes);
    TIniFile ini(path);
    ini.WriteString("A", "first", ""); // creates the lock file while writes still work
    // Read again because the write above added a key. The comparison after the block needs the
    // state just before the limit.
    bytes = readBytes(path);
    {
        FileSizeLimit limit(bytes.size() / 2);
        EXPECT_THROW(ini.WriteString("A", "new", ""), IniWriteError);
        EXPECT_THROW(ini.EraseSection("Sections"), IniWriteError);
        // This deletion cannot succeed either, but it reports nothing. The bytes compared below
        // show that it changed nothing.
        ini.DeleteKey("A", "reading1");
    }
    EXPECT_EQ(readBytes(path), bytes);
    // Two entries are expected, the data file and its lock file. A third would be an unfinished
    // replacement.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 2) << "a temporary file was left behind";
}

// Directory iteration has no fixed order, so the names are sorted to be comparable with a literal
// list.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Who may replace a file, and whose it is afterwards. The folder lets
// anyone write; only the file's own mode and owner differ.
struct OwnerCase {
    const char* name;
    friend void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }
    // The owner and group are applied only when needsRoot is set. Otherwise the file keeps those
    // it was created with.
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool asNobody;  // written by an unprivileged user, else by the test itself
    bool needsRoot; // the file is handed to another owner first
    // Whether the changes are expected to go through. This picks the set of checks made at the end
    // of the test.
    bool written;
    uid_t uidAfter; // kept from the file when it stays, else the writer's
    gid_t gidAfter;
};

class IniFileOwnerTest : public testing::TestWithParam<OwnerCase>
{};

TEST_P(IniFileOwnerTest, ReplacesOnlyWhatTheUserMayWriteAndKeepsTheOwner)
{
    const OwnerCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "handing a file to another owner needs root";
    TempDir dir;
    // In a folder anyone may write to, a rename over the file would succeed whatever the file's
    // own mode is. A refusal therefore has to come from looking at the file itself.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("Kao.bnr");
    const std::string bytes = "[A]\r\nx=\r\n\r\n[B]\r\ny=\r\n";
    writeBytes(path, bytes);
    if (c.needsRoot) {
        ASSERT_EQ(::chown(path.c_str(), c.uid, c.gid), 0);
    }
    // The mode is set after the bytes are in, because an ordinary user could no longer open a 0444
    // file for writing.
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    struct stat before {};
    ::stat(path.c_str(), &before);

    // Both changes that report a failure, and one that does not.
    const auto change = [&] {
        // The outcome is collected as text because the change may run in a child process, from
        // which the test gets back a string. Two successes read "ok;ok;".
        std::string seen;
        TIniFile ini(path);
        for (int op = 0; op < 2; ++op) {
            try {
                if (op == 0)
                    ini.WriteString("A", "new", "");
                else
                    ini.EraseSection("B");
                seen += "ok;";
            } catch (const IniWriteError& e) {
                seen += std::string(e.what()) + ";";
            }
        }
        ini.DeleteKey("A", "x");
        return seen;
    };
    std::string seen;
    if (c.asNobody) {
        const ChildRun run = runUnprivileged(dir.path(), change);
        if (!run.skip.empty())
            GTEST_SKIP() << run.skip;
        seen = run.text;
    } else {
        seen = change();
    }

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    if (c.written) {
        EXPECT_EQ(seen, "ok;ok;");
        // "new" went in behind "x", [B] was erased, and then "x" was deleted. The blank line
        // before [B] belongs to [A] and so remains.
        EXPECT_EQ(readBytes(path), "[A]\r\nnew=\r\n\r\n");
    } else {
        const std::string refused = path + " に書き込めません;";
        EXPECT_EQ(seen, refused + refused);
        EXPECT_EQ(readBytes(path), bytes);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    }
    if (c.needsRoot || !c.written) {
        EXPECT_EQ(after.st_uid, c.uidAfter);
        EXPECT_EQ(after.st_gid, c.gidAfter);
    }
    // The lock file is expected in the refused cases as well. It sorts first because '.' comes
    // before 'K'.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{".Kao.bnr.lock", "Kao.bnr"}))
        << "a temporary file was left behind";
}

// ReadOnlyForGroupStays and GroupKeptForMember start from the same owner and group and differ in
// the group's write bit: 0644 is refused, 0664 lets the member write.
INSTANTIATE_TEST_SUITE_P(
    Permissions, IniFileOwnerTest,
    testing::Values(
        // Without root the test's own user stands in for the unprivileged one.
        OwnerCase{"ReadOnlyFileStays",
                  ::geteuid(),
                  ::getegid(),
                  0444,
                  true,
                  false,
                  false,
                  ::geteuid(),
                  ::getegid()},
        OwnerCase{"ReadOnlyForGroupStays", 0, kSharedGroup, 0644, true, true, false, 0, kSharedGroup},
        OwnerCase{"OwnerAndGroupKept", kNobody, kSharedGroup, 0640, false, true, true, kNobody, kSharedGroup},
        // Only root gives a file away: the writer owns the replacement, but
        // a group the writer is in stays.
        OwnerCase{"GroupKeptForMember", 0, kSharedGroup, 0664, true, true, true, kNobody, kSharedGroup},
        OwnerCase{"GroupNotMineGivesWay", 0, 0, 0666, true, true, true, kNobody, kNobodyGroup}),
    [](const testing::TestParamInfo<OwnerCase>& test) { return std::string(test.param.name); });

// An empty path could end up as a relative name such as ".lock". The test works inside an empty
// folder, so such a file would show in the listing at the end.
TEST(IniFileEmptyPath, ChangesFailAndNothingIsCreated)
{
    TempDir dir;
    WorkingFolder here(dir.path());
    ASSERT_TRUE(here.entered());
    TIniFile ini("");
    try {
        ini.WriteString("Sections", "a", "");
        ADD_FAILURE() << "no error";
    } catch (const IniWriteError& e) {
        // The path is empty, so the message begins with the blank that normally follows it.
        EXPECT_STREQ(e.what(), " に書き込めません");
    }
    ini.DeleteKey("Sections", "a");
    try {
        ini.EraseSection("Sections"); // nothing to erase in no file
    } catch (const IniWriteError&) {
    }
    EXPECT_EQ(readSection("", "Sections"), Keys{});
    EXPECT_EQ(ini.ReadString("Sections", "a", "def"), "def");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
}

// The file is opened but never committed, so leaving the block must remove it. Only one name may
// show meanwhile, since AtomicFile by itself takes no lock.
TEST_F(IniFileTest, TemporaryFileIsHiddenBesideTheTarget)
{
    {
        AtomicFile file(path);
        ASSERT_EQ(file.open(), 0);
        const std::vector<std::string> names = filesIn(dir.path());
        ASSERT_EQ(names.size(), 1u);
        const std::string& name = names[0];
        EXPECT_EQ(name.size(), std::string(".Kao.bnr.XXXXXX.tmp").size()) << name;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(name.rfind(".Kao.bnr.", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    }
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{}) << "an uncommitted file stays";
}

// Everything up to the last slash is kept as it stands, double slashes included, and the rest gets
// a dot in front and ".lock" behind. Bytes that are not valid UTF-8 pass unchanged, and an empty
// path stays empty.
TEST(FileLockPath, HiddenBesideTheFile)
{
    EXPECT_EQ(FileLock::lockPathFor("/a/b/Kao.bnr"), "/a/b/.Kao.bnr.lock");
    EXPECT_EQ(FileLock::lockPathFor("Kao.bnr"), ".Kao.bnr.lock");
    EXPECT_EQ(FileLock::lockPathFor("/Kao.bnr"), "/.Kao.bnr.lock");
    EXPECT_EQ(FileLock::lockPathFor("a//Kao.bnr"), "a//.Kao.bnr.lock");
    EXPECT_EQ(FileLock::lockPathFor("\x95\xaa/\x97\xde.bnr"), "\x95\xaa/.\x97\xde.bnr.lock");
    EXPECT_EQ(FileLock::lockPathFor(""), "");
}

// Both calls return an errno value rather than throwing, and both must refuse before they create
// anything in the working folder.
TEST(AtomicFileEmptyPath, RefusedBeforeAnyFileIsMade)
{
    TempDir dir;
    WorkingFolder here(dir.path());
    ASSERT_TRUE(here.entered());
    AtomicFile file("");
    EXPECT_EQ(file.open(), ENOENT);
    FileLock lock("");
    EXPECT_EQ(lock.lock(), ENOENT);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
}

} // namespace
