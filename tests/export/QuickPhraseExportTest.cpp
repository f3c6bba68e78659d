#include "core/export/QuickPhraseExport.h"

#include "core/export/RomajiKey.h"
#include "core/text/KanaText.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Phrase = std::pair<std::string, std::string>;

// How fcitx5 reads one line of a phrase file back (its loader, and
// unescapeForValue for the value); none for a line it skips.
std::optional<Phrase> fcitxReads(std::string line)
{
    line.resize(std::min(line.size(), line.find('\0'))); // read as a C string
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const std::size_t start = line.find_first_not_of(kSpace);
    if (start == std::string::npos)
        return std::nullopt;
    const std::string text = line.substr(start, line.find_last_not_of(kSpace) + 1 - start);
    const std::size_t keyEnd = text.find_first_of(kSpace);
    if (keyEnd == std::string::npos)
        return std::nullopt;
    std::string value = text.substr(text.find_first_not_of(kSpace, keyEnd));
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (quoted)
        value = value.substr(1, value.size() - 2);
    std::string phrase;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            phrase += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        if (value[i] == '\\')
            phrase += '\\';
        else if (value[i] == 'n')
            phrase += '\n';
        else if (value[i] == '"' && quoted)
            phrase += '"';
        else
            return std::nullopt; // fcitx5 drops the line
    }
    return Phrase{text.substr(0, keyEnd), phrase};
}

struct RomajiCase {
    std::string reading;
    std::string key;
    friend void PrintTo(const RomajiCase& c, std::ostream* os) { *os << c.reading << " -> " << c.key; }
};

class RomajiKeyTest : public testing::TestWithParam<RomajiCase>
{};

TEST_P(RomajiKeyTest, Romanises)
{
    EXPECT_EQ(RomajiKey(GetParam().reading), GetParam().key);
}

// What one types in Mozc's romaji mode to get the reading.
INSTANTIATE_TEST_SUITE_P(
    Readings, RomajiKeyTest,
    testing::Values(
        RomajiCase{"ねこ", "neko"}, RomajiCase{"わらい", "warai"}, RomajiCase{"ぴょん", "pyon"},
        RomajiCase{"ネコ", "neko"}, RomajiCase{"ＯＫ１２", "OK12"}, RomajiCase{"猫", ""}, RomajiCase{"", ""},
        // ー is typed as "-", never folded into the vowel before it.
        RomajiCase{"らーめん", "ra-men"}, RomajiCase{"がーん", "ga-n"}, RomajiCase{"はーい", "ha-i"},
        RomajiCase{"えー", "e-"}, RomajiCase{"ｶﾞｯﾂﾎﾟｰｽﾞ", "gattsupo-zu"}, RomajiCase{"a-b", "a-b"},
        RomajiCase{"〜ー。", "-"},
        // Long vowels written with kana stay as typed.
        RomajiCase{"こう", "kou"}, RomajiCase{"おおきい", "ookii"},
        // A small っ doubles the consonant after it, else stands alone.
        RomajiCase{"がっこう", "gakkou"}, RomajiCase{"まっちゃ", "maccha"}, RomajiCase{"ばっつ", "battsu"},
        RomajiCase{"にこっ", "nikoxtu"}, RomajiCase{"じーっ", "ji-xtu"}, RomajiCase{"きゃっ", "kyaxtu"},
        RomajiCase{"あっあ", "axtua"}, RomajiCase{"えっな", "extuna"}, RomajiCase{"っっぱ", "xtuppa"},
        RomajiCase{"っ猫", "xtu"},
        // ん before a vowel, y or n is "nn", else "n".
        RomajiCase{"しんいち", "shinnichi"}, RomajiCase{"ほんや", "honnya"}, RomajiCase{"こんな", "konnna"},
        RomajiCase{"かんじ", "kanji"}, RomajiCase{"ん", "n"},
        // Each vowel after ん and after っ (あっあ above).
        RomajiCase{"ほんあ", "honna"}, RomajiCase{"ほんい", "honni"}, RomajiCase{"ほんう", "honnu"},
        RomajiCase{"ほんえ", "honne"}, RomajiCase{"ほんおう", "honnou"}, RomajiCase{"あっい", "axtui"},
        RomajiCase{"あっう", "axtuu"}, RomajiCase{"あっえ", "axtue"}, RomajiCase{"あっお", "axtuo"},
        // Spellings Mozc's table types.
        RomajiCase{"ぢづを", "diduwo"}, RomajiCase{"ゔぁんぱいあ", "vanpaia"}, RomajiCase{"てぃー", "thi-"},
        RomajiCase{"ふぁいと", "faito"}, RomajiCase{"ぁゃ", "xaxya"}, RomajiCase{"じぇじゃ", "jeja"}));

struct KanaCase {
    std::string romaji;
    std::string kana;
    friend void PrintTo(const KanaCase& c, std::ostream* os) { *os << c.romaji << " -> " << c.kana; }
};

class KanaOfRomajiTest : public testing::TestWithParam<KanaCase>
{};

TEST_P(KanaOfRomajiTest, ReadsTheKeyBackwards)
{
    EXPECT_EQ(KanaOfRomaji(GetParam().romaji), GetParam().kana);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KanaOfRomajiTest,
    testing::Values(KanaCase{"neko", "ねこ"}, KanaCase{"NeKo", ""}, KanaCase{"nikoxtu", "にこっ"},
                    KanaCase{"ga-n", "がーん"}, KanaCase{"konnnichiha", "こんにちは"},
                    KanaCase{"kon'nichiha", "こんにちは"}, KanaCase{"gakkou", "がっこう"},
                    KanaCase{"maccha", "まっちゃ"}, KanaCase{"kanji", "かんじ"}, KanaCase{"honnya", "ほんや"},
                    KanaCase{"kanya", "かにゃ"}, KanaCase{"n", "ん"}, KanaCase{"shinbun", "しんぶん"},
                    KanaCase{"tsu", "つ"}, KanaCase{"fa", "ふぁ"}, KanaCase{"xya", "ゃ"},
                    // Not romaji all through: no kana at all.
                    KanaCase{"", ""}, KanaCase{"q", ""}, KanaCase{"nekoq", ""}, KanaCase{"neko1", ""},
                    KanaCase{"ne ko", ""}, KanaCase{"ねこ", ""}, KanaCase{"'", ""}, KanaCase{"kk", ""}));

// Every key the export writes for a reading in kana reads back as that
// reading in hiragana.
TEST(KanaOfRomajiRoundTrip, EveryKanaKeyReadsBack)
{
    for (const char* reading :
         {"ねこ",       "わらい",       "ぴょん",   "ネコ",     "らーめん", "がーん",   "はーい", "えー",
          "こう",       "おおきい",     "がっこう", "まっちゃ", "ばっつ",   "にこっ",   "じーっ", "きゃっ",
          "あっあ",     "えっな",       "っっぱ",   "しんいち", "ほんや",   "こんな",   "かんじ", "ん",
          "ぢづを",     "ゔぁんぱいあ", "てぃー",   "ふぁいと", "ぁゃ",     "じぇじゃ", "ゐゑ",   "くぁ",
          "うぃんどう", "いぇい",       "とぅ",     "でゅ",     "ちぇっく"}) {
        EXPECT_EQ(KanaOfRomaji(RomajiKey(reading)), ToHiragana(reading))
            << reading << " " << RomajiKey(reading);
    }
}

struct LineCase {
    const char* name;
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
    std::string face;
    std::string line;
};

class QuickPhraseLineTest : public testing::TestWithParam<LineCase>
{};

TEST_P(QuickPhraseLineTest, ReadsBackAsTheFace)
{
    const std::string line = QuickPhraseLine("neko", GetParam().face);
    EXPECT_EQ(line, GetParam().line);
    EXPECT_EQ(fcitxReads(line), (Phrase{"neko", GetParam().face}));
}

INSTANTIATE_TEST_SUITE_P(
    Faces, QuickPhraseLineTest,
    testing::Values(
        LineCase{"Plain", "(=^・^=)", "neko (=^・^=)"},
        // fcitx5 takes the rest of the line; older releases drop
        // quoted lines, so none is quoted that need not be.
        LineCase{"SpacesInside", "( ^ ^ )", "neko ( ^ ^ )"}, LineCase{"TabInside", "a\tb", "neko a\tb"},
        LineCase{"LeadingSpace", " (^^)", "neko \" (^^)\""},
        LineCase{"TrailingTab", "(^^)\t", "neko \"(^^)\t\""},
        LineCase{"TrailingCarriageReturn", "(^^)\r", "neko \"(^^)\r\""},
        LineCase{"IdeographicSpacesAtTheEnds", "　(^^)　", "neko 　(^^)　"},
        LineCase{"Backslash", "\\(^o^)/", "neko \\\\(^o^)/"}, LineCase{"BackslashAndN", "\\n", "neko \\\\n"},
        LineCase{"TrailingBackslash", "a\\", "neko a\\\\"}, LineCase{"LineFeed", "a\nb", "neko a\\nb"},
        LineCase{"LeadingLineFeed", "\nab", "neko \\nab"}, LineCase{"QuoteInside", "a\"b", "neko a\"b"},
        LineCase{"QuoteFirst", "\"ω", "neko \"ω"}, LineCase{"QuoteAlone", "\"", "neko \""},
        LineCase{"QuotesAtBothEnds", "\"ω\"", "neko \"\\\"ω\\\"\""},
        // Bare, fcitx5 would take the two quotes for an empty quoted phrase.
        LineCase{"TwoQuotesAlone", "\"\"", "neko \"\\\"\\\"\""},
        LineCase{"QuotedWithEveryEscape", " \"x\\\ny", "neko \" \\\"x\\\\\\ny\""}),
    [](const testing::TestParamInfo<LineCase>& test) { return std::string(test.param.name); });

TEST(QuickPhrase, HeaderNamesTheCategoryFileAndIsSkipped)
{
    for (const auto& [path, header] : std::vector<Phrase>{
             {"/tmp/my files/分類 100%.bnr", "#nikoriba:file:///tmp/my%20files/分類%20100%25.bnr"},
             {"/a#b?c\td\xFF/k.bnr", "#nikoriba:file:///a%23b%3Fc%09d%FF/k.bnr"}}) {
        EXPECT_EQ(QuickPhraseHeader(path), header);
        EXPECT_EQ(fcitxReads(QuickPhraseHeader(path)), std::nullopt);
    }
    TempDir dir;
    WorkingFolder here(dir.path());
    ASSERT_TRUE(here.entered());
    EXPECT_EQ(QuickPhraseHeader("k.bnr"), "#nikoriba:file://" + dir.path() + "/k.bnr");
}

// The folder itself comes from XdgBaseFolder, tested on its own.
TEST(QuickPhraseExport, DefaultPathIsInTheDataFolder)
{
    const ScopedEnvironment environment({"XDG_DATA_HOME", "HOME"});
    const std::string tail = "/fcitx5/data/quickphrase.d/nikoriba.mb";
    ScopedEnvironment::set("XDG_DATA_HOME", "/d");
    EXPECT_EQ(QuickPhraseDefaultPath(), "/d" + tail);
    ScopedEnvironment::set("XDG_DATA_HOME", std::nullopt);
    ScopedEnvironment::set("HOME", "/h");
    EXPECT_EQ(QuickPhraseDefaultPath(), "/h/.local/share" + tail);
}

QuickPhraseResult exportIn(const TempDir& dir, const std::string& out)
{
    return ExportQuickPhrase(dir.file("k.bnr"), dir.file("k.txt"), FaceFormat::Ime, out);
}

TEST(QuickPhraseExport, WritesEveryFiledFaceOnceInOrder)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"),
               bunruiText({{"笑い", {"わらい", "猫", "しんいち"}}, {"動物", {"ネコ", "ねこ", "しんいち"}}}));
    writeBytes(dir.file("k.txt"),
               imeText({{"ねこ", "(=^・^=)"},
                        {"わらい", "( ^ ^ )"},
                        {"猫", "=^.^="},
                        {"ネコ", " (=^・^=)"},
                        {"しんいち", "\\(^o^)/"},
                        {"ネコ", "(=^・^=)"}})
                   + sjis("わらい") + "\t\tn\r\n"            // empty face
                   + sjis("わらい") + "\ta\x85\x40\tn\r\n"); // bytes that do not decode
    const std::string out = dir.file("data/fcitx5/data/quickphrase.d/nikoriba.mb");
    const QuickPhraseResult result = exportIn(dir, out);
    EXPECT_EQ(result.path, out);
    EXPECT_EQ(readBytes(out),
              QuickPhraseHeader(dir.file("k.bnr")) + "\n"
                  + "warai ( ^ ^ )\n"
                    "shinnichi \\\\(^o^)/\n"
                    "neko \" (=^・^=)\"\n"
                    "neko (=^・^=)\n");
    EXPECT_EQ(result.written, 4u);
    // ねこ gives the key of ネコ; しんいち comes under both categories.
    EXPECT_EQ(result.repeated, 2u);
    EXPECT_EQ(result.noKey, 1u);
    EXPECT_EQ(result.emptyFace, 1u);
    EXPECT_EQ(result.notText, 1u);
}

// A favourite leads its reading's lines; one under another reading changes
// nothing.
TEST(QuickPhraseExport, FavoritesFirstWithinTheirReading)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"笑い", {"わらい", "にこ"}}}));
    writeBytes(dir.file("k.txt"),
               imeText({{"わらい", "(＾ω＾)"}, {"にこ", "(^^)"}, {"わらい", "ｗ"}, {"にこ", "(^_^)"}}));
    const std::string out = dir.file("out.mb");
    const QuickPhraseResult result
        = ExportQuickPhrase(dir.file("k.bnr"),
                            dir.file("k.txt"),
                            FaceFormat::Ime,
                            out,
                            {{"ｗ", "わらい", sjis("わらい")}, {"(^^)", "わらい", sjis("わらい")}});
    EXPECT_EQ(readBytes(out),
              QuickPhraseHeader(dir.file("k.bnr")) + "\n"
                  + "warai ｗ\n"
                    "warai (＾ω＾)\n"
                    "niko (^^)\n"
                    "niko (^_^)\n");
    EXPECT_EQ(result.written, 4u);
}

// Readings with one romaji share their key; a face comes once per key,
// and a repeat is no reading without romaji.
TEST(QuickPhraseExport, ReadingsWithOneRomajiShareTheKey)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"にこっ", "ニコッ", "ｶﾞｰﾝ"}}, {"B", {"がーん"}}}));
    writeBytes(dir.file("k.txt"),
               imeText({{"にこっ", "(^_^)"},
                        {"ニコッ", "(^_^)"},
                        {"ニコッ", "(^o^)"},
                        {"ｶﾞｰﾝ", "Σ(ﾟДﾟ)"},
                        {"がーん", "Σ(ﾟДﾟ)"},
                        {"がーん", "(´Д`)"}}));
    const QuickPhraseResult result = exportIn(dir, dir.file("out.mb"));
    EXPECT_EQ(readBytes(dir.file("out.mb")),
              QuickPhraseHeader(dir.file("k.bnr")) + "\n"
                  + "nikoxtu (^_^)\n"
                    "nikoxtu (^o^)\n"
                    "ga-n Σ(ﾟДﾟ)\n"
                    "ga-n (´Д`)\n");
    EXPECT_EQ(result.written, 4u);
    EXPECT_EQ(result.repeated, 2u);
    EXPECT_EQ(result.noKey, 0u);
}

// A "Mozc" reading Shift_JIS cannot hold is in no category; its faces come
// last, keyed as usual.
TEST(QuickPhraseExport, FacesOfReadingsNoCategoryCanHoldComeLast)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ねこ"}}}));
    writeBytes(dir.file("k.txt"),
               "ゔぁんぱいあ\t(◣◢)\nねこ\t(=^・^=)\nいぬ\tU･ω･U\nʕ•ᴥ•ʔ\tbear\nゔぁんぱいあ\t(◣◢)\n");
    const QuickPhraseResult result
        = ExportQuickPhrase(dir.file("k.bnr"), dir.file("k.txt"), FaceFormat::Mozc, dir.file("out.mb"));
    EXPECT_EQ(readBytes(dir.file("out.mb")),
              QuickPhraseHeader(dir.file("k.bnr")) + "\nneko (=^・^=)\nvanpaia (◣◢)\n");
    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(result.repeated, 1u);
    EXPECT_EQ(result.noKey, 1u);
}

// The usual umask while it lives, so the folders' modes are known.
class UsualUmask
{
public:
    UsualUmask()
        : m_old(::umask(022))
    {
    }
    ~UsualUmask() { ::umask(m_old); }

    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t m_old;
};

TEST(QuickPhraseExport, MakesItsFoldersAndReplacesTheFileWhenRunAgain)
{
    TempDir dir;
    UsualUmask mask;
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ねこ"}}}));
    writeBytes(dir.file("k.txt"), imeText({{"ねこ", "f1"}}));
    const std::string out = dir.file("data/fcitx5/data/quickphrase.d/nikoriba.mb");
    exportIn(dir, out);
    for (const std::string folder :
         {"data", "data/fcitx5", "data/fcitx5/data", "data/fcitx5/data/quickphrase.d"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.file(folder).c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << folder;
    }
    ::chmod(out.c_str(), 0600);

    writeBytes(dir.file("k.txt"), imeText({{"ねこ", "f2"}}));
    exportIn(dir, out);
    EXPECT_EQ(readBytes(out), QuickPhraseHeader(dir.file("k.bnr")) + "\nneko f2\n");
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("data/fcitx5/data/quickphrase.d")),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
