/*
 * Checks the list of recent faces through real files: newest first, each face once, thirty at
 * most. An add reads the file as it then is, puts the face at the front and writes the result, so
 * objects on one path share the list through the file alone. The header tells two formats apart:
 * the first has faces only, the second is used as soon as one entry has a reading. Damaged files
 * read as empty and faces that cannot be kept are passed over. A failed write throws from Add and
 * Clear but makes Remember return false.
 */
#include "core/state/RecentFaces.h"

#include "core/io/FileError.h"
#include "core/kaofile/Face.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StateFileFailures.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Faces = std::vector<std::string>;
using Entry = Face;
using Entries = std::vector<Entry>;

Faces facesOf(const Entries& entries)
{
    Faces faces;
    for (const Entry& entry : entries)
        faces.push_back(entry.kao);
    return faces;
}

const std::string kHeader = "# nikoriba recent faces 1\n";
// Written when at least one entry has a reading. It is as long as the first header, which the size
// check for the largest file relies on.
const std::string kHeaderWithReadings = "# nikoriba recent faces 2\n";
// ねこ as Shift_JIS, as a category file holds it, and as the file writes it.
const std::string kNeko = "\x82\xCB\x82\xB1";
const std::string kNekoLine = "\\x82\\xCB\\x82\\xB1";

// The file of faces that need no escaping.
std::string plainFile(const Faces& faces)
{
    // Nothing is escaped here and the first format is assumed, so a caller whose face holds a
    // backslash has to pass it already doubled.
    std::string text = kHeader;
    for (const std::string& face : faces)
        text += face + "\n";
    return text;
}

std::string joined(const Faces& faces)
{
    std::string text;
    for (const std::string& face : faces)
        text += (text.empty() ? "" : ",") + face;
    return text;
}

// A path that stat cannot reach gives 0, which matches none of the modes expected below, so a
// missing folder fails the comparison.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct OrderCase {
    const char* name;
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
    Faces added;
    Faces expected;
};

class RecentFacesOrderTest : public testing::TestWithParam<OrderCase>
{};

TEST_P(RecentFacesOrderTest, NewestFirstAndSurvivesARestart)
{
    TempDir dir;
    const std::string path = dir.file("recent");
    RecentFaces recent(path);
    // Remember keeps what Add keeps, and tells whether it kept the face.
    RecentFaces remembered(dir.file("remembered"));
    for (const std::string& face : GetParam().added) {
        const Faces returned = facesOf(recent.Add({face}));
        EXPECT_EQ(returned, facesOf(recent.Load())) << "after adding " << face;
        EXPECT_EQ(returned, facesOf(RecentFaces(path).Load())) << "after adding " << face;
        // A face counts as kept if it is in the final list. That holds only while a case adds too
        // few faces to push one out, so a case going past the limit of thirty would need another
        // way to tell.
        const bool kept = std::find(GetParam().expected.begin(), GetParam().expected.end(), face)
                          != GetParam().expected.end();
        EXPECT_EQ(remembered.Remember({face}), kept) << face;
    }
    EXPECT_EQ(facesOf(RecentFaces(path).Load()), GetParam().expected);
    EXPECT_EQ(facesOf(remembered.Load()), GetParam().expected);
    if (GetParam().expected.empty()) {
        EXPECT_FALSE(exists(path)) << "a list that never held a face was written";
    }
}

const std::string kLongest(RecentFaces::MaxFaceBytes, 'x');

// A face already listed is moved, not doubled: adding a, b, c and then b turns c, b, a into b, c,
// a. が as one character and か followed by the combining mark look alike but have different bytes,
// so both stay. An empty face, text that is not UTF-8 and a face longer than MaxFaceBytes are not
// added, and the list stays as it was before them.
INSTANTIATE_TEST_SUITE_P(
    Recent, RecentFacesOrderTest,
    testing::Values(OrderCase{"NewestFirst", {"a", "b", "(^_^)"}, {"(^_^)", "b", "a"}},
                    OrderCase{"OldestMovesToFront", {"a", "b", "c", "a"}, {"a", "c", "b"}},
                    OrderCase{"MiddleMovesToFront", {"a", "b", "c", "b"}, {"b", "c", "a"}},
                    OrderCase{"FrontStays", {"a", "b", "b"}, {"b", "a"}},
                    // Faces are compared as bytes, never trimmed or normalized.
                    OrderCase{"BytesCompared",
                              {"(^_^)", "(^_^) ", "が", "か\u3099"},
                              {"か\u3099", "が", "(^_^) ", "(^_^)"}},
                    OrderCase{"EmptyNotAdded", {"a", "", "b", ""}, {"b", "a"}},
                    OrderCase{"NotUtf8NotAdded", {"a", "\xFF", "\x82\xA0", "\xE3\x81", "b"}, {"b", "a"}},
                    OrderCase{"LongestAdded", {"a", kLongest}, {kLongest, "a"}},
                    OrderCase{"TooLongNotAdded", {"a", kLongest + "x"}, {"a"}},
                    OrderCase{"NothingAdded", {"", kLongest + "x", "\xC0\xAF"}, {}}),
    [](const testing::TestParamInfo<OrderCase>& test) { return std::string(test.param.name); });

TEST(RecentFaces, KeepsTheThirtyLatest)
{
    TempDir dir;
    RecentFaces recent(dir.file("recent"));
    const auto face = [](int n) { return "顔" + std::to_string(n); };
    // Newest first: the faces numbered from..to, descending.
    const auto range = [&](int from, int to) {
        Faces faces;
        for (int n = from; n >= to; --n)
            faces.push_back(face(n));
        return faces;
    };
    // These are 31 faces, one over the limit, so number 0 drops off the end and 30 to 1 remain.
    for (int n = 0; n <= 30; ++n)
        recent.Add({face(n)});
    ASSERT_EQ(facesOf(recent.Load()), range(30, 1)) << "the 31st face did not push out the first";

    // Moving the oldest to the front drops nothing.
    Faces expected = range(30, 2);
    expected.insert(expected.begin(), face(1));
    EXPECT_EQ(facesOf(recent.Add({face(1)})), expected);

    // A dropped face comes back as a new one.
    expected.pop_back();
    // The list was 1, then 30 down to 2. Adding 0 makes it one too long, so 2 falls off the end
    // and 0, 1, then 30 down to 3 remain.
    expected.insert(expected.begin(), face(0));
    EXPECT_EQ(facesOf(recent.Add({face(0)})), expected);
    EXPECT_EQ(facesOf(RecentFaces(dir.file("recent")).Load()), expected);
}

struct EscapeCase {
    const char* name;
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
    std::string face;
    std::string line; // as the file holds it
};

class RecentFacesEscapeTest : public testing::TestWithParam<EscapeCase>
{};

TEST_P(RecentFacesEscapeTest, OneLineEachAndBackAsGiven)
{
    TempDir dir;
    const std::string path = dir.file("recent");
    RecentFaces(path).Add({"前"});
    RecentFaces(path).Add({GetParam().face});
    // The later face comes first in the file, as in the list. Neither has a reading, so the first
    // header is expected.
    EXPECT_EQ(readBytes(path), kHeader + GetParam().line + "\n前\n");
    EXPECT_EQ(facesOf(RecentFaces(path).Load()), (Faces{GetParam().face, "前"}));
}

// The backslash is escaped itself, so that a face of a backslash and an n, written as two
// backslashes and an n, stays distinct from a line feed, written as one backslash and an n.
// Characters beyond the basic plane are written as plain UTF-8. A face that looks like the header
// comes back as a face, because only the first line of the file is taken as the header.
INSTANTIATE_TEST_SUITE_P(
    Recent, RecentFacesEscapeTest,
    testing::Values(
        EscapeCase{"Tab", "(\t^_^)", "(\\t^_^)"}, EscapeCase{"CarriageReturn", "a\rb", "a\\rb"},
        EscapeCase{"LineFeed", "\n(^_^)\n", "\\n(^_^)\\n"}, EscapeCase{"CrLf", "上\r\n下", "上\\r\\n下"},
        EscapeCase{"Backslash", "\\(^o^)/", "\\\\(^o^)/"}, EscapeCase{"BackslashThenN", "\\n", "\\\\n"},
        EscapeCase{"BackslashLast", "(＾ω＾)\\", "(＾ω＾)\\\\"},
        EscapeCase{"AllTogether", "\\\t\\\r\n\\", "\\\\\\t\\\\\\r\\n\\\\"},
        EscapeCase{"Emoji", "(\U0001F600)", "(\U0001F600)"},
        EscapeCase{"BeyondBmpKanji", "\U00020BB7野家", "\U00020BB7野家"},
        EscapeCase{"LastCodePoint", "\U0010FFFF", "\U0010FFFF"},
        EscapeCase{"LooksLikeTheHeader", "# nikoriba recent faces 1", "# nikoriba recent faces 1"},
        EscapeCase{"Spaces", " (´・ω・`) ", " (´・ω・`) "}),
    [](const testing::TestParamInfo<EscapeCase>& test) { return std::string(test.param.name); });

struct FileCase {
    const char* name;
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
    std::string bytes;
    Faces faces; // what reading finds; empty for a damaged file
};

class RecentFacesFileTest : public testing::TestWithParam<FileCase>
{};

TEST_P(RecentFacesFileTest, ReadsWhatItCanAndReplacesAtTheNextAdd)
{
    TempDir dir;
    const std::string path = dir.file("recent");
    writeBytes(path, GetParam().bytes);
    EXPECT_EQ(facesOf(RecentFaces(path).Load()), GetParam().faces);
    EXPECT_EQ(readBytes(path), GetParam().bytes) << "reading changed the file";

    Faces expected = GetParam().faces;
    expected.insert(expected.begin(), "新");
    // For BeyondTheLimit the 30 faces read and the new one make 31, so the cut drops f29. Shorter
    // lists keep their length.
    expected.resize(std::min(expected.size(), RecentFaces::Limit));
    EXPECT_EQ(facesOf(RecentFaces(path).Add({"新"})), expected);
    // Whatever the file held before, it is rewritten whole in the first format, since no face has
    // a reading here.
    EXPECT_EQ(readBytes(path), plainFile(expected));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{".recent.lock", "recent"}));
}

Faces numbered(int count)
{
    Faces faces;
    for (int n = 0; n < count; ++n)
        faces.push_back("f" + std::to_string(n));
    return faces;
}

// Some files differ from what the program would write and are still read: in Repeats the first,
// newest place of a counts, and of 40 faces the first 30 are taken. In the damaged ones a good
// line is lost along with the bad one. The filed form has one accepted spelling, with upper-case
// hex and with ASCII such as n not in hex. The literal in Binary is split because E is a hex digit
// and would be taken into the escape for 0x7F; the length 10 keeps its zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Recent, RecentFacesFileTest,
    testing::Values(
        FileCase{"HeaderOnly", kHeader, {}},
        // Not written by this program, but nothing in them is wrong.
        FileCase{"Repeats", kHeader + "a\nb\na\nc\n", {"a", "b", "c"}},
        FileCase{"BeyondTheLimit", plainFile(numbered(40)), numbered(30)},
        // Damaged: nothing of them is kept.
        FileCase{"Empty", "", {}}, FileCase{"NoHeader", "(^_^)\n", {}},
        FileCase{"SecondFormatWithoutReadings", kHeaderWithReadings + "a\nb\n", {"a", "b"}},
        FileCase{"OtherVersion", "# nikoriba recent faces 3\n(^_^)\n", {}},
        FileCase{"ByteOrderMark", "\xEF\xBB\xBF" + kHeader + "(^_^)\n", {}},
        FileCase{"CrLfLines", "# nikoriba recent faces 1\r\n(^_^)\r\n", {}},
        FileCase{"BareCarriageReturn", kHeader + "a\rb\n", {}}, FileCase{"BareTab", kHeader + "a\tb\n", {}},
        FileCase{"UnknownEscape", kHeader + "a\\x\n", {}},
        FileCase{"BackslashAtLineEnd", kHeader + "a\\\nb\n", {}},
        FileCase{"CutShort", kHeader + "a\n(^_^", {}}, FileCase{"EmptyLine", kHeader + "a\n\nb\n", {}},
        FileCase{"StrayContinuationByte", kHeader + "a\n\x80\n", {}},
        FileCase{"Overlong", kHeader + "\xC0\xAF\n", {}},
        FileCase{"Surrogate", kHeader + "\xED\xA0\x80\n", {}},
        FileCase{"BeyondUnicode", kHeader + "\xF4\x90\x80\x80\n", {}},
        FileCase{"CutCharacter", kHeader + "\xE3\x81\n", {}},
        FileCase{"ShiftJis", kHeader + "\x82\xA0\n", {}},
        FileCase{"FaceTooLong", kHeader + std::string(RecentFaces::MaxFaceBytes + 1, 'x') + "\n", {}},
        // Readings: only as this program writes them.
        FileCase{"ReadingInTheFirstFormat", kHeader + "a\tねこ\t" + kNekoLine + "\n", {}},
        FileCase{"ReadingWithoutFiledForm", kHeaderWithReadings + "a\tねこ\n", {}},
        FileCase{"FieldTooMany", kHeaderWithReadings + "a\tねこ\t" + kNekoLine + "\tx\n", {}},
        FileCase{"EmptyReading", kHeaderWithReadings + "a\t\t\n", {}},
        FileCase{"RawByteInFiledForm", kHeaderWithReadings + "a\tねこ\t" + kNeko + "\n", {}},
        FileCase{"LowerCaseHex", kHeaderWithReadings + "a\tねこ\t\\x82\\xcb\n", {}},
        FileCase{"HexForAscii", kHeaderWithReadings + "a\tn\t\\x6E\n", {}},
        FileCase{"HexCutShort", kHeaderWithReadings + "a\tねこ\t\\x8\n", {}},
        FileCase{"HexInText", kHeaderWithReadings + "a\t\\x82\t" + kNekoLine + "\n", {}},
        FileCase{"ReadingNotUtf8", kHeaderWithReadings + "a\t" + kNeko + "\t" + kNekoLine + "\n", {}},
        FileCase{"ReadingTooLong",
                 kHeaderWithReadings + "a\t" + std::string(RecentFaces::MaxYomiBytes + 1, 'n') + "\tn\n",
                 {}},
        FileCase{"Binary",
                 std::string("\x7F"
                             "ELF\x02\x01\x01\0\0\0",
                             10),
                 {}}),
    [](const testing::TestParamInfo<FileCase>& test) { return std::string(test.param.name); });

// The largest list (every face and reading at its longest, every byte
// escaped) is read back; a file two bytes longer is more than the program
// writes in that format and is not.
class RecentFacesLargestTest : public testing::TestWithParam<bool> // with readings
{};

TEST_P(RecentFacesLargestTest, ReadsTheLargestFileItWrites)
{
    TempDir dir;
    const std::string path = dir.file("recent");
    RecentFaces recent(path);
    Entries entries;
    for (std::size_t n = 0; n < RecentFaces::Limit; ++n) {
        Entry entry{std::string(RecentFaces::MaxFaceBytes, '\\'), {}, {}};
        // Tell the faces apart with characters that are escaped as well.
        entry.kao[0] = "\t\r\n"[n % 3];
        // Together the four places are the digits of n in base 3, each picking a tab, a carriage
        // return or a line feed. Three digits would tell only 27 faces apart, and there are 30.
        // For n = 29 the digits are 2, 0, 0, 1. Equal faces would be merged and the file would
        // come out too short.
        entry.kao[1] = "\t\r\n"[n / 3 % 3];
        entry.kao[2] = "\t\r\n"[n / 9 % 3];
        entry.kao[3] = "\t\r\n"[n / 27 % 3];
        if (GetParam()) {
            entry.yomiText.assign(RecentFaces::MaxYomiBytes, '\t');
            entry.yomi.assign(RecentFaces::MaxYomiBytes, '\x81');
        }
        recent.Add(entry);
        entries.insert(entries.begin(), entry);
    }
    const std::string bytes = readBytes(path);
    // Two bytes for each byte of the face and one for the line feed. A reading adds its text at
    // two bytes each and its filed form at four, each behind a tab.
    std::size_t longestLine = 2 * RecentFaces::MaxFaceBytes + 1;
    if (GetParam())
        longestLine += 2 * RecentFaces::MaxYomiBytes + 1 + 4 * RecentFaces::MaxYomiBytes + 1;
    EXPECT_EQ(bytes.size(), kHeader.size() + RecentFaces::Limit * longestLine);
    EXPECT_EQ(RecentFaces(path).Load(), entries);

    // The added line is well-formed, so it is the size of the file that counts here; a short file
    // with too many lines, as in BeyondTheLimit, is read up to the limit instead.
    writeBytes(path, bytes + "a\n");
    EXPECT_EQ(facesOf(RecentFaces(path).Load()), Faces{});
}

INSTANTIATE_TEST_SUITE_P(Recent, RecentFacesLargestTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& test) {
                             return std::string(test.param ? "WithReadings" : "FacesOnly");
                         });

// Each face keeps the reading it was copied under, both its forms exactly,
// escaped as faces are; a face that cannot be filed keeps its text alone.
struct ReadingCase {
    const char* name;
    friend void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }
    Entry entry;
    std::string line; // as the file holds it
};

class RecentFacesReadingTest : public testing::TestWithParam<ReadingCase>
{};

TEST_P(RecentFacesReadingTest, KeptBesideTheFaceAndBackAsGiven)
{
    TempDir dir;
    const std::string path = dir.file("recent");
    const Entry before{"前", "ねこ", kNeko};
    RecentFaces(path).Add(before);
    EXPECT_EQ(RecentFaces(path).Add(GetParam().entry), (Entries{GetParam().entry, before}));
    EXPECT_EQ(readBytes(path), kHeaderWithReadings + GetParam().line + "\n前\tねこ\t" + kNekoLine + "\n");
    EXPECT_EQ(RecentFaces(path).Load(), (Entries{GetParam().entry, before}));
}

// The same escapes serve all three fields, but hex is used only in the filed form. In
// LooksLikeEscapes the reading is four plain characters, so its backslash is doubled in both
// forms. WithoutReading is the bare face without tabs, under the second header because the entry
// added before it has a reading.
INSTANTIATE_TEST_SUITE_P(
    Recent, RecentFacesReadingTest,
    testing::Values(ReadingCase{"ShiftJis", {"(=^・^=)", "ねこ", kNeko}, "(=^・^=)\tねこ\t" + kNekoLine},
                    // ソ ends in 0x5C, the backslash.
                    ReadingCase{"TrailByteBackslash", {"a", "ソ", "\x83\x5C"}, "a\tソ\t\\x83\\\\"},
                    ReadingCase{"Ascii", {"a", "neko", "neko"}, "a\tneko\tneko"},
                    ReadingCase{"CannotBeFiled", {"a", "\U0001F431", ""}, "a\t\U0001F431\t"},
                    ReadingCase{"EscapesInEveryField",
                                {"\t\\(^_^)\r\n", "a\tb\\", std::string("\t\r\n\\\0", 5)},
                                "\\t\\\\(^_^)\\r\\n\ta\\tb\\\\\t\\t\\r\\n\\\\" + std::string(1, '\0')},
                    ReadingCase{"LooksLikeEscapes", {"\\t", "\\x82", "\\x82"}, "\\\\t\t\\\\x82\t\\\\x82"},
                    ReadingCase{"Longest",
                                {"a",
                                 std::string(RecentFaces::MaxYomiBytes, 'n'),
                                 std::string(RecentFaces::MaxYomiBytes, 'n')},
                                "a\t" + std::string(RecentFaces::MaxYomiBytes, 'n') + "\t"
                                    + std::string(RecentFaces::MaxYomiBytes, 'n')},
                    ReadingCase{"WithoutReading", {"a", "", ""}, "a"}),
    [](const testing::TestParamInfo<ReadingCase>& test) { return std::string(test.param.name); });

// A reading that cannot be kept leaves the face without one; a list without
// readings keeps the first format, which older copies of the program read.
struct UnkeptReadingCase {
    const char* name;
    friend void PrintTo(const UnkeptReadingCase& c, std::ostream* os) { *os << c.name; }
    Entry entry;
};

class RecentFacesUnkeptReadingTest : public testing::TestWithParam<UnkeptReadingCase>
{};

TEST_P(RecentFacesUnkeptReadingTest, FaceKeptWithoutIt)
{
    TempDir dir;
    const std::string path = dir.file("recent");
    // The reading goes as a whole: in FiledFormTooLong the text n would be fine by itself, but it
    // is dropped along with the filed form.
    EXPECT_EQ(RecentFaces(path).Add(GetParam().entry), (Entries{{GetParam().entry.kao, "", ""}}));
    EXPECT_EQ(readBytes(path), plainFile({GetParam().entry.kao}));
}

INSTANTIATE_TEST_SUITE_P(
    Recent, RecentFacesUnkeptReadingTest,
    testing::Values(
        UnkeptReadingCase{"FiledFormWithoutText", {"a", "", kNeko}},
        UnkeptReadingCase{"TextNotUtf8", {"a", kNeko, kNeko}},
        UnkeptReadingCase{"TextTooLong", {"a", std::string(RecentFaces::MaxYomiBytes + 1, 'n'), "n"}},
        UnkeptReadingCase{"FiledFormTooLong", {"a", "n", std::string(RecentFaces::MaxYomiBytes + 1, 'n')}}),
    [](const testing::TestParamInfo<UnkeptReadingCase>& test) { return std::string(test.param.name); });

// A file from before readings were kept: its faces stay, without readings,
// beside the new ones with theirs; the first format is back once no face
// has a reading.
TEST(RecentFaces, FirstFormatFileLoadsAndTakesReadings)
{
    TempDir dir;
    const std::string path = dir.file("recent");
    // The second line reads back as a backslash and a t, two characters: the first format escapes
    // backslashes as well.
    writeBytes(path, kHeader + "(^_^)\n\\\\t\n");
    EXPECT_EQ(RecentFaces(path).Load(), (Entries{{"(^_^)", "", ""}, {"\\t", "", ""}}));
    EXPECT_EQ(RecentFaces(path).Add({"(=^・^=)", "ねこ", kNeko}),
              (Entries{{"(=^・^=)", "ねこ", kNeko}, {"(^_^)", "", ""}, {"\\t", "", ""}}));
    // One reading is enough to change the header for the whole file; the entries without one
    // remain bare lines under it.
    EXPECT_EQ(readBytes(path), kHeaderWithReadings + "(=^・^=)\tねこ\t" + kNekoLine + "\n(^_^)\n\\\\t\n");

    // Copied again under another reading, or without one: the last copy's.
    EXPECT_EQ(RecentFaces(path).Add({"(^_^)", "にこ", "\x82\xC9\x82\xB1"}).front(),
              (Entry{"(^_^)", "にこ", "\x82\xC9\x82\xB1"}));
    EXPECT_EQ(RecentFaces(path).Add({"(^_^)", "", ""}).front(), (Entry{"(^_^)", "", ""}));
    // This takes away the last reading in the list, so the file below is back in the first format.
    RecentFaces(path).Add({"(=^・^=)"});
    EXPECT_EQ(readBytes(path), plainFile({"(=^・^=)", "(^_^)", "\\\\t"}));
}

TEST(RecentFaces, FifoInItsPlaceIsReplaced)
{
    TempDir dir;
    const std::string path = dir.file("recent");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(facesOf(RecentFaces(path).Load()), Faces{}) << "and it did not hang";
    EXPECT_EQ(facesOf(RecentFaces(path).Add({"新"})), Faces{"新"});
    EXPECT_EQ(readBytes(path), plainFile({"新"}));
}

TEST(RecentFaces, ClearEmptiesTheList)
{
    TempDir dir;
    const std::string path = dir.file("recent");
    RecentFaces recent(path);
    recent.Add({"a"});
    recent.Add({"b"});
    recent.Clear();
    EXPECT_EQ(facesOf(recent.Load()), Faces{});
    EXPECT_EQ(facesOf(RecentFaces(path).Load()), Faces{});
    EXPECT_EQ(readBytes(path), kHeader);
    EXPECT_EQ(facesOf(recent.Add({"c"})), Faces{"c"}) << "a cleared face came back";

    // A damaged file reads as empty too, yet Clear has to write here. That the list is empty is
    // therefore not reason enough to skip the write.
    writeBytes(path, "damaged\n");
    RecentFaces(path).Clear();
    EXPECT_EQ(readBytes(path), kHeader);
}

TEST(RecentFaces, NothingToWriteCreatesNothing)
{
    TempDir dir;
    RecentFaces recent(dir.file("state/nikoriba/recent"));
    EXPECT_EQ(facesOf(recent.Load()), Faces{});
    recent.Clear();
    EXPECT_EQ(facesOf(recent.Add({""})), Faces{});
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});

    // Nor is a list rewritten that would not change.
    ASSERT_EQ(facesOf(recent.Add({"a"})), Faces{"a"});
    // The same face is already in front, also without a reading, so the list would not change. The
    // inode number shows whether a new file took the place of the old.
    struct stat before {};
    ASSERT_EQ(::stat(recent.FileName().c_str(), &before), 0);
    recent.Add({"a"});
    struct stat after {};
    ASSERT_EQ(::stat(recent.FileName().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
}

TEST(RecentFaces, MakesItsFoldersForTheUserAlone)
{
    TempDir dir;
    // The folder gets a mode other than 0700, so the check that it was left alone can tell the
    // difference.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // With this umask a plain mkdir with 0777 would give 0755, so 0700 has to come from the code
    // that makes the folders. The umask belongs to the whole process and is put back before the
    // results are checked.
    const mode_t umaskBefore = ::umask(022);
    RecentFaces recent(dir.file("new/state/nikoriba/recent"));
    const Faces faces = facesOf(recent.Add({"(^_^)"}));
    ::umask(umaskBefore);
    EXPECT_EQ(faces, Faces{"(^_^)"});
    for (const char* made : {"new", "new/state", "new/state/nikoriba"})
        EXPECT_EQ(modeOf(dir.file(made)), 0700u) << made;
    EXPECT_EQ(modeOf(dir.path()), 0755u) << "a folder that was there changed";
    EXPECT_EQ(filesIn(dir.file("new/state/nikoriba")), (std::vector<std::string>{".recent.lock", "recent"}))
        << "a temporary file was left behind";
}

// Each add works on the file as it is then, so no copy of the program loses
// a face another one added.
TEST(RecentFaces, KeepsWhatAnotherCopyAdded)
{
    TempDir dir;
    const std::string path = dir.file("recent");
    RecentFaces first(path);
    // Made before the first add, so it has to read the file again to know of a.
    RecentFaces second(path);
    first.Add({"a"});
    EXPECT_EQ(facesOf(second.Add({"b"})), (Faces{"b", "a"}));
    EXPECT_EQ(facesOf(first.Add({"c"})), (Faces{"c", "b", "a"}));

    // Starts the threads from an empty list. They add 10 faces each, together exactly the 30 the
    // list holds, so none is pushed out by right and a count below 30 means a lost face.
    first.Clear();
    std::vector<std::thread> copies;
    for (int copy = 0; copy < 3; ++copy) {
        copies.emplace_back([&path, copy] {
            RecentFaces own(path);
            for (int n = 0; n < 10; ++n)
                own.Add({std::to_string(copy) + "-" + std::to_string(n)});
        });
    }
    for (std::thread& copy : copies)
        copy.join();
    const Faces faces = facesOf(RecentFaces(path).Load());
    ASSERT_EQ(faces.size(), 30u) << joined(faces);
    for (int copy = 0; copy < 3; ++copy) {
        // Each copy's faces, newest first, in the order it added them.
        Faces own;
        for (const std::string& face : faces) {
            if (face.starts_with(std::to_string(copy) + "-"))
                own.push_back(face);
        }
        Faces expected;
        for (int n = 9; n >= 0; --n)
            expected.push_back(std::to_string(copy) + "-" + std::to_string(n));
        EXPECT_EQ(own, expected);
    }
}

class RecentFacesWriteFailureTest : public testing::TestWithParam<StateWriteFailure>
{};

// The old list is there first, so a failed write has something it could spoil. Add and Clear are
// each run against the failure.
TEST_P(RecentFacesWriteFailureTest, IsReportedAndLeavesTheFile)
{
    TempDir dir;
    const std::string folder = dir.file("state");
    const std::string path = folder + "/recent";
    RecentFaces recent(path);
    recent.Add({"旧"});
    // Tells whether there is still a file to read after the failure; only then is the old list
    // compared.
    const bool fileThere = expectWritesFail(GetParam(),
                                            folder,
                                            path,
                                            {[&] { recent.Add({"新"}); }, [&] { recent.Clear(); }},
                                            // A copy's remembering does not report the failure.
                                            [&] { EXPECT_FALSE(recent.Remember({"新"})); });
    if (fileThere) {
        EXPECT_EQ(facesOf(recent.Load()), Faces{"旧"});
    }
}

INSTANTIATE_TEST_SUITE_P(Recent, RecentFacesWriteFailureTest, testing::ValuesIn(stateWriteFailures()),
                         [](const testing::TestParamInfo<StateWriteFailure>& test) {
                             return std::string(test.param.name);
                         });

// Root writes in any folder, so a user's read-only folder is shown by an
// unprivileged child.
TEST(RecentFaces, ReadOnlyFolderRefusesTheWriteAndKeepsTheFile)
{
    TempDir dir;
    // Lets the unprivileged child pass through the temporary folder, so that nothing but the state
    // folder stops it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string folder = dir.file("state");
    const std::string path = folder + "/recent";
    RecentFaces(path).Add({"旧"});
    // Only the folder stands in the way: the file and its lock are the
    // child's to write.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod((folder + "/.recent.lock").c_str(), 0666), 0);
    // Replacing a file needs write permission on its folder, since entries are created and renamed
    // there; the permissions of the file itself do not help.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const std::string before = readBytes(path);
    // The child is given the work as a function and hands its findings back as text for the parent
    // to compare, so the outcome of each write goes into seen, followed by the list read
    // afterwards.
    const ChildRun run = runUnprivileged(dir.path(), [&] {
        RecentFaces recent(path);
        std::string seen;
        for (const auto& write : {std::function<void()>([&] { recent.Add({"新"}); }),
                                  std::function<void()>([&] { recent.Clear(); })}) {
            try {
                write();
                seen += "written;";
            } catch (const FileError& e) {
                seen += std::string(e.what()) + ";";
            }
        }
        return seen + joined(facesOf(recent.Load()));
    });
    if (!run.skip.empty())
        GTEST_SKIP() << run.skip;
    EXPECT_EQ(run.text, "ﾌｧｲﾙへのｱｸｾｽが拒否されました;ﾌｧｲﾙへのｱｸｾｽが拒否されました;旧");
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{".recent.lock", "recent"}));
}

TEST(RecentFaces, UnreadableFileReadsAsEmpty)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("recent");
    RecentFaces(path).Add({"旧"});
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // The brackets tell an empty list from no answer: with them an empty list still gives text.
    const ChildRun run
        = runUnprivileged(dir.path(), [&] { return "[" + joined(facesOf(RecentFaces(path).Load())) + "]"; });
    if (!run.skip.empty())
        GTEST_SKIP() << run.skip;
    EXPECT_EQ(run.text, "[]");
}

// The folder itself comes from XdgBaseFolder, tested on its own.
TEST(RecentFaces, DefaultPathIsInTheStateFolder)
{
    const ScopedEnvironment environment({"XDG_STATE_HOME", "HOME"});
    ScopedEnvironment::set("XDG_STATE_HOME", "/s");
    EXPECT_EQ(RecentFaces::DefaultPath(), "/s/nikoriba/recent");
    // nullopt unsets the variable, and the folder then falls back to the one below HOME.
    ScopedEnvironment::set("XDG_STATE_HOME", std::nullopt);
    ScopedEnvironment::set("HOME", "/h");
    EXPECT_EQ(RecentFaces::DefaultPath(), "/h/.local/state/nikoriba/recent");
}

} // namespace
