#include "core/KaoLookup.h"

#include "core/CommonUtil.h"
#include "core/FileError.h"
#include "core/TextFileReader.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>

namespace {

std::vector<std::string> lookup(const std::string& path, const std::string& fepKind, const std::string& yomi)
{
    std::vector<std::string> faces;
    FindKaoList(path, fepKind, yomi, [&](const std::string& kao) { faces.push_back(kao); });
    return faces;
}

// The lookup written the plain way: every line read and parsed.
std::vector<std::string> plainLookup(const std::string& path, const std::string& fepKind,
                                     const std::string& yomi)
{
    std::vector<std::string> faces;
    TextFileReader reader(path);
    std::string lineYomi;
    std::string kao;
    while (!reader.eof()) {
        const std::string line(reader.readLine());
        bool written = false;
        if (ParseKaoLineView(fepKind, line, lineYomi, kao, &written) == OtherLine && written
            && lineYomi == yomi)
            faces.push_back(kao);
    }
    return faces;
}

struct LookupCase {
    const char* name;
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
    std::string fepKind;
    std::string file;
    std::string yomi;
    std::vector<std::string> faces;
};

class KaoLookupTest : public testing::TestWithParam<LookupCase>
{};

TEST_P(KaoLookupTest, FindsFacesInFileOrder)
{
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    writeBytes(path, GetParam().file);
    EXPECT_EQ(lookup(path, GetParam().fepKind, GetParam().yomi), GetParam().faces);
}

const std::string kImeFile = ";comment\r\n"
                             "x\tx0\tn\r\n"
                             "kao\tf1\tn\r\n"
                             "\r\n"
                             ";kao\tc\tn\r\n"
                             "kao\tf2\tn\r\n"
                             "KAO\tF\tn\r\n"
                             "kao \tblank\tn\r\n"
                             "x\tkao\tn\r\n"
                             "kao\tf3\tn\r\n"
                             "kao\tf3\tn\r";

INSTANTIATE_TEST_SUITE_P(
    Files, KaoLookupTest,
    testing::Values(
        LookupCase{"ImeFileOrderAndDoubles", "IME", kImeFile, "kao", {"f1", "f2", "f3", "f3"}},
        LookupCase{"ImeCaseCounts", "IME", kImeFile, "KAO", {"F"}},
        LookupCase{"UnknownFormatFindsNothing", "ime", kImeFile, "kao", {}},
        LookupCase{"ImeNoSecondTabGivesEmptyFace", "IME", "kao\tf\r\n", "kao", {""}},
        LookupCase{
            "WxgEmptyFaceFieldAddsNothing", "WXG", "kao\tf1:n\r\nkao\t:n\r\nkao\tf2\r\n", "kao", {"f1"}},
        LookupCase{"WxgFaces", "WXG", "kao\t\"a:b\":n\r\nkao\tc\\\\d:n\r\n", "kao", {"a:b", "c\\d"}},
        LookupCase{"LfOnlyIsOneLine", "IME", "kao\tf1\tn\nkao\tf2\tn\n", "kao", {"f1"}},
        LookupCase{"CtrlZEndsFile", "IME", "kao\tf1\tn\r\n\x1Akao\tf2\tn\r\n", "kao", {"f1"}},
        LookupCase{"LfAfterCrLfIsLineText", "IME", "a\tb\tc\r\n\nkao\tf\tn\r\n", "\nkao", {"f"}},
        LookupCase{"EmptyReading", "IME", "\tf1\tn\r\nnotab\r\nkao\tf\tn\r\n", "", {"f1", ""}},
        LookupCase{"ReadingHoldsLf", "IME", "x\r\nk\nao\tf\tn\r\nk\nao\tg\tn\r\n", "k\nao", {"f", "g"}},
        LookupCase{"CommentReading", "IME", ";kao\tf\tn\r\n", ";kao", {}}),
    [](const testing::TestParamInfo<LookupCase>& test) { return std::string(test.param.name); });

// Random files over the bytes the rules care about: the direct search must
// find what the plain reading finds.
TEST(KaoLookup, AgreesWithPlainLookupOnRandomFiles)
{
    const std::string alphabet = "ab\t\r\n:;\"\\\x1A";
    std::mt19937 random(12345);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i)
            bytes.push_back(alphabet[random() % alphabet.size()]);
        writeBytes(path, bytes);
        for (const std::string fepKind : {"IME", "WXG"}) {
            for (const std::string yomi : {"a", "ab", "b", "\na", "a\nb", ""}) {
                ASSERT_EQ(lookup(path, fepKind, yomi), plainLookup(path, fepKind, yomi))
                    << "file " << testing::PrintToString(bytes) << " format " << fepKind << " reading "
                    << testing::PrintToString(yomi);
            }
        }
    }
}

// Longer files of real-shaped lines, so that the search runs over whole
// blocks and its matches fall anywhere in them.
TEST(KaoLookup, AgreesWithPlainLookupOnLongFiles)
{
    const std::vector<std::string> readings{"\x82\xA9\x82\xA8", "\x82\xA9", "\x82\xA8", "k", ""};
    const std::vector<std::string> ends{"\r\n", "\r\n", "\r\n", "\r", "\n", "\t", ":", "\r\n\n"};
    std::mt19937 random(777);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int lines = static_cast<int>(random() % 200);
        for (int i = 0; i < lines; ++i) {
            bytes += readings[random() % readings.size()];
            bytes += random() % 8 == 0 ? ";" : "\t";
            // Appended one by one: GCC 12 warns wrongly about "f" + std::string.
            bytes += 'f';
            bytes += std::to_string(random() % 100);
            bytes += (random() % 3) ? "\tn:x" : "";
            bytes += ends[random() % ends.size()];
        }
        if (random() % 20 == 0)
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1)), '\x1A');
        writeBytes(path, bytes);
        for (const std::string fepKind : {"IME", "WXG"}) {
            for (const std::string& yomi : readings)
                ASSERT_EQ(lookup(path, fepKind, yomi), plainLookup(path, fepKind, yomi))
                    << "round " << round << " reading " << testing::PrintToString(yomi);
        }
    }
}

// Every way the search can run on this CPU, each checked against the plain
// lookup; the fastest is the one the program uses.
class KaoSearchTest : public testing::TestWithParam<KaoSearch>
{
protected:
    void SetUp() override { UseKaoSearch(GetParam()); }
    void TearDown() override { UseKaoSearch(AvailableKaoSearches().back()); }

    // The file as a failure message shows it: short ones whole.
    static std::string shown(const std::string& bytes)
    {
        return bytes.size() <= 400 ? testing::PrintToString(bytes) : std::to_string(bytes.size()) + " bytes";
    }

    void expectAgreement(const std::string& path, const std::string& bytes,
                         const std::vector<std::string>& fepKinds, const std::vector<std::string>& readings)
    {
        for (const std::string& fepKind : fepKinds) {
            for (const std::string& yomi : readings) {
                ASSERT_EQ(lookup(path, fepKind, yomi), plainLookup(path, fepKind, yomi))
                    << "file " << shown(bytes) << " format " << fepKind << " reading "
                    << testing::PrintToString(yomi);
            }
        }
    }
};

const std::string kKa = "\x82\xA9";
const std::string kO = "\x82\xA8";

// Random files long enough for several steps of the search, over reading
// bytes and the bytes the rules care about, with Ctrl-Z anywhere.
TEST_P(KaoSearchTest, AgreesWithPlainLookupOnRandomFiles)
{
    const std::vector<std::string> pieces{
        kKa, kO, "\x82", "k", "\t", "\r\n", "\r", "\n", ":", ";", "f", "\x1A"};
    const std::vector<std::string> readings{kKa + kO, kKa, kO, kKa + kKa + kO, "k", "\x82"};
    std::mt19937 random(2024);
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (int round = 0; round < 1500; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % 300);
        // A Ctrl-Z in one file of three; more would end most files early.
        const std::size_t kinds = pieces.size() - (round % 3 == 0 ? 0 : 1);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % kinds];
        writeBytes(path, bytes);
        expectAgreement(path, bytes, {"IME", "WXG"}, readings);
    }
}

// A Ctrl-Z put at every place of a file of real lines: before, inside and
// right after a reading and its TAB, in a face, on either side of a line end,
// and so at every offset of a step and in the last positions after the steps.
TEST_P(KaoSearchTest, CtrlZAtEveryPlace)
{
    const std::string yomi = kKa + kO;
    std::string lines;
    for (int i = 0; i < 8; ++i) {
        lines += yomi + "\t(^_^)" + std::to_string(i) + "\t\x8A\xE7\r\n";
        lines += kO + kKa + "\t" + yomi + "\t\x8A\xE7\r\n";
        lines += (i % 2 ? "x" : "") + yomi + "\tnot at a line start\t\r";
    }
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    for (std::size_t at = 0; at <= lines.size(); ++at) {
        std::string bytes = lines;
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), '\x1A');
        writeBytes(path, bytes);
        expectAgreement(path, bytes, {"IME"}, {yomi, kKa});
        if (HasFatalFailure())
            return;
    }
}

// A file a little longer than the reader's first block, with a line of the
// reading, its line end and a Ctrl-Z around where the block ends, so that
// the search meets them at the end of one chunk or the start of the next.
TEST_P(KaoSearchTest, CtrlZAroundTheFirstBlockEnd)
{
    constexpr std::size_t kBlock = 1 << 20;
    const std::string yomi = kKa + kO;
    const std::string match = yomi + "\tface\tn\r\n";
    const std::string other = kO + kO + kO + "\t(-_-)\tn\r\n";
    TempDir dir;
    const std::string path = dir.file("kao.txt");
    // The line of the reading starts at each of these offsets from the block end.
    for (const int shift : {-12, -7, -5, -1, 0, 1}) {
        std::string lines;
        const std::size_t matchAt = static_cast<std::size_t>(static_cast<long>(kBlock) + shift);
        while (lines.size() + other.size() + 2 <= matchAt)
            lines += other;
        lines += std::string(matchAt - lines.size() - 2, 'x') + "\r\n";
        lines += match + other + match;
        for (std::size_t at = kBlock - 14; at <= kBlock + 14; ++at) {
            std::string bytes = lines;
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), '\x1A');
            writeBytes(path, bytes);
            const std::vector<std::string> plain = plainLookup(path, "IME", yomi);
            ASSERT_EQ(lookup(path, "IME", yomi), plain)
                << "line at block end " << shift << ", Ctrl-Z at " << at;
        }
        // Without a Ctrl-Z both lines are found.
        writeBytes(path, lines);
        ASSERT_EQ(lookup(path, "IME", yomi), (std::vector<std::string>{"face", "face"})) << shift;
    }
}

INSTANTIATE_TEST_SUITE_P(Searches, KaoSearchTest, testing::ValuesIn(AvailableKaoSearches()),
                         [](const testing::TestParamInfo<KaoSearch>& test) {
                             switch (test.param) {
                             case KaoSearch::Portable:
                                 return std::string("Portable");
                             case KaoSearch::Sse2:
                                 return std::string("Sse2");
                             case KaoSearch::Avx2:
                                 return std::string("Avx2");
                             case KaoSearch::Avx512:
                                 return std::string("Avx512");
                             }
                             return std::string("Unknown");
                         });

TEST(KaoLookup, MissingFileFails)
{
    TempDir dir;
    try {
        lookup(dir.file("none.txt"), "IME", "kao");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "ﾌｧｲﾙが見つかりません");
    }
}

} // namespace
