#include "core/CommonUtil.h"
#include "core/FileError.h"
#include "core/KaoLookup.h"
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

class KaoLookupTest : public testing::TestWithParam<LookupCase> {};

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
        LookupCase{"WxgEmptyFaceFieldAddsNothing", "WXG", "kao\tf1:n\r\nkao\t:n\r\nkao\tf2\r\n", "kao",
                   {"f1"}},
        LookupCase{"WxgFaces", "WXG", "kao\t\"a:b\":n\r\nkao\tc\\\\d:n\r\n", "kao", {"a:b", "c\\d"}},
        LookupCase{"LfOnlyIsOneLine", "IME", "kao\tf1\tn\nkao\tf2\tn\n", "kao", {"f1"}},
        LookupCase{"CtrlZEndsFile", "IME", "kao\tf1\tn\r\n\x1Akao\tf2\tn\r\n", "kao", {"f1"}},
        LookupCase{"LfAfterCrLfIsLineText", "IME", "a\tb\tc\r\n\nkao\tf\tn\r\n", "\nkao", {"f"}},
        LookupCase{"EmptyReading", "IME", "\tf1\tn\r\nnotab\r\nkao\tf\tn\r\n", "", {"f1", ""}},
        LookupCase{"ReadingHoldsLf", "IME", "x\r\nk\nao\tf\tn\r\nk\nao\tg\tn\r\n", "k\nao", {"f", "g"}},
        LookupCase{"CommentReading", "IME", ";kao\tf\tn\r\n", ";kao", {}}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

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
            bytes += "f" + std::to_string(random() % 100) + ((random() % 3) ? "\tn:x" : "");
            bytes += ends[random() % ends.size()];
        }
        if (random() % 20 == 0)
            bytes.insert(random() % (bytes.size() + 1), "\x1A");
        writeBytes(path, bytes);
        for (const std::string fepKind : {"IME", "WXG"}) {
            for (const std::string& yomi : readings)
                ASSERT_EQ(lookup(path, fepKind, yomi), plainLookup(path, fepKind, yomi))
                    << "round " << round << " reading " << testing::PrintToString(yomi);
        }
    }
}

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
