/*
 * Checks the way from a kana reading to a line of an fcitx5 quick phrase file and back. A reading
 * becomes the romaji one would type, key and face become one line, and the export puts such lines
 * under a header that names the category file. Lines are compared as text and also read back
 * through two readers that treat backslashes differently, so a change in quoting has to suit both.
 * Keys are turned back into hiragana in the same spirit. The last tests run the export on files in
 * a temporary folder and check order, counters, folders and file modes.
 */
#include "core/export/QuickPhraseExport.h"

#include "core/export/RomajiKey.h"
#include "core/text/KanaText.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/FcitxPhraseReader.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/UsualUmask.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Phrase = FcitxPhrase;

// Unescaping resolves backslash escapes in bare values too, while Literal resolves them only
// inside quotes. An exported line has to give the same face under both.
constexpr FcitxPhraseReader kReaders[] = {FcitxPhraseReader::Unescaping, FcitxPhraseReader::Literal};

// The cases carry no name, so googletest numbers them; PrintTo shows which reading and key a
// number stands for.
struct RomajiCase {
    std::string reading;
    std::string key;
    friend void PrintTo(const RomajiCase& c, std::ostream* os) { *os << c.reading << " -> " << c.key; }
};

class RomajiKeyTest : public testing::TestWithParam<RomajiCase>
{};

// Characters without romaji are dropped, so 猫 gives an empty key but っ猫 still gives "xtu". In っっぱ
// the second っ doubles the p and the first, with no consonant after it, is spelled out: "xtuppa".
// っ before な is spelled out as well, because a doubled n would read as ん: "enna" is えんあ, so えっな
// must be "extuna".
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

// The conversion is all or nothing: a key with one part that is not lower-case romaji, such as
// "neko1" or "NeKo", gives an empty string and not the kana found so far.
TEST_P(KanaOfRomajiTest, ReadsTheKeyBackwards)
{
    EXPECT_EQ(KanaOfRomaji(GetParam().romaji), GetParam().kana);
}

// The n is the delicate letter. "kanya" is かにゃ because "nya" is taken before a lone n, while
// "honnya" is ほんや because "nn" is used up as ん first. In "konnnichiha" two n make ん and the third
// begins に; an apostrophe ends ん too, as in "kon'nichiha". A doubled consonant with no syllable
// after it, as in "kk", is refused.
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
    // The key does not tell katakana from hiragana, so ネコ comes back as ねこ and the comparison is
    // with ToHiragana of the reading. Kana that sound alike still need keys of their own: ぢ has to
    // be "di", since "ji" reads back as じ.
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

// line is the whole expected line, with the fixed key "neko" in front of the face.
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
    // Comparing the text alone would not show that the face survives, so the line is also parsed
    // by both readers.
    for (const FcitxPhraseReader reader : kReaders)
        EXPECT_EQ(fcitxReads(line, reader), (Phrase{"neko", GetParam().face})) << static_cast<int>(reader);
}

// A face is quoted when it has an ASCII blank at an end, a quote at an end, or a backslash or line
// feed anywhere. Inside the quotes a backslash, a quote and a line feed are escaped, while tabs
// and carriage returns stay raw. The last case shows it together: blank, quote, x, backslash, line
// feed, y becomes a quoted text in which the blank, x and y stand unchanged and the other three
// are escaped.
INSTANTIATE_TEST_SUITE_P(
    Faces, QuickPhraseLineTest,
    testing::Values(LineCase{"Plain", "(=^・^=)", "neko (=^・^=)"},
                    // fcitx5 takes the rest of the line; releases before 5.0.16 drop
                    // quoted lines, so none is quoted that need not be.
                    LineCase{"SpacesInside", "( ^ ^ )", "neko ( ^ ^ )"},
                    LineCase{"TabInside", "a\tb", "neko a\tb"}, LineCase{"QuoteInside", "a\"b", "neko a\"b"},
                    LineCase{"IdeographicSpacesAtTheEnds", "　(^^)　", "neko 　(^^)　"},
                    // The line is trimmed: blanks at the ends need quotes.
                    LineCase{"LeadingSpace", " (^^)", "neko \" (^^)\""},
                    LineCase{"TrailingTab", "(^^)\t", "neko \"(^^)\t\""},
                    LineCase{"TrailingCarriageReturn", "(^^)\r", "neko \"(^^)\r\""},
                    // Bare, a backslash reads as one before 5.1.20 and as two after.
                    LineCase{"Backslash", "\\(^o^)/", "neko \"\\\\(^o^)/\""},
                    LineCase{"BackslashAndN", "\\n", "neko \"\\\\n\""},
                    LineCase{"BackslashAndT", "\\t", "neko \"\\\\t\""},
                    LineCase{"TrailingBackslash", "a\\", "neko \"a\\\\\""},
                    LineCase{"BackslashBeforeQuote", "\\\"", "neko \"\\\\\\\"\""},
                    LineCase{"LineFeed", "a\nb", "neko \"a\\nb\""},
                    LineCase{"LeadingLineFeed", "\nab", "neko \"\\nab\""},
                    LineCase{"QuoteFirst", "\"ω", "neko \"\\\"ω\""},
                    LineCase{"QuoteLast", "ω\"", "neko \"ω\\\"\""},
                    LineCase{"QuoteAlone", "\"", "neko \"\\\"\""},
                    LineCase{"QuotesAtBothEnds", "\"ω\"", "neko \"\\\"ω\\\"\""},
                    // Bare, fcitx5 would take the two quotes for an empty quoted phrase.
                    LineCase{"TwoQuotesAlone", "\"\"", "neko \"\\\"\\\"\""},
                    LineCase{"QuotedWithEveryEscape", " \"x\\\ny", "neko \" \\\"x\\\\\\ny\""}),
    [](const testing::TestParamInfo<LineCase>& test) { return std::string(test.param.name); });

// Every face of up to four characters from those that need care reads
// back under both readers.
TEST(QuickPhraseLine, EveryShortFaceReadsBack)
{
    // Besides the characters with a meaning of their own, n is here because a backslash before it
    // looks like an escaped line feed, and a stands for harmless text.
    constexpr std::string_view kCharacters = "a\\\"\n n\t\r";
    std::vector<std::string> faces{""};
    // Each round appends all eight characters to the faces of the round before, which lie between
    // from and to. Four rounds give 8 + 64 + 512 + 4096 = 4680 faces after the empty one.
    for (std::size_t from = 0, length = 0; length < 4; ++length) {
        // Taken before the inner loop, which grows the vector; with faces.size() as the bound the
        // loop would run on into its own additions.
        const std::size_t to = faces.size();
        for (std::size_t i = from; i < to; ++i) {
            for (const char c : kCharacters)
                faces.push_back(faces[i] + c);
        }
        from = to;
    }
    // Starts at 1 to pass over the empty face, since a line with a key and no value reads as no
    // phrase.
    for (std::size_t i = 1; i < faces.size(); ++i) {
        for (const FcitxPhraseReader reader : kReaders) {
            ASSERT_EQ(fcitxReads(QuickPhraseLine("k", faces[i]), reader), (Phrase{"k", faces[i]}))
                << testing::PrintToString(faces[i]) << " " << static_cast<int>(reader);
        }
    }
}

// The two optionals hold the value each reader should find under the key "k"; none means that the
// reader takes the line for no phrase.
struct ReaderCase {
    const char* name;
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
    std::string line;
    std::optional<std::string> unescaping;
    std::optional<std::string> literal;
};

class FcitxReadersTest : public testing::TestWithParam<ReaderCase>
{};

// The two readings part where a line is not written as QuickPhraseLine
// writes it: the old bare form above all.
TEST_P(FcitxReadersTest, ReadTheirOwnWay)
{
    // Adds the key to an expected value but keeps none as none, so that a refused line and a
    // phrase are compared in the same way.
    const auto phrase = [](const std::optional<std::string>& value) {
        return value ? std::optional<Phrase>(Phrase{"k", *value}) : std::nullopt;
    };
    EXPECT_EQ(fcitxReads(GetParam().line, FcitxPhraseReader::Unescaping), phrase(GetParam().unescaping));
    EXPECT_EQ(fcitxReads(GetParam().line, FcitxPhraseReader::Literal), phrase(GetParam().literal));
}

// These lines show why the export writes as it does. A bare backslash is refused by one reader,
// and a doubled one is read as one by the first and as two by the second, so such faces need
// quotes. Within quotes the first reader refuses an escaped tab, so tabs are written raw there.
INSTANTIATE_TEST_SUITE_P(
    Lines, FcitxReadersTest,
    testing::Values(ReaderCase{"BareDoubleBackslash", "k \\\\(^o^)/", "\\(^o^)/", "\\\\(^o^)/"},
                    ReaderCase{"BareBackslash", "k \\(^o^)/", std::nullopt, "\\(^o^)/"},
                    ReaderCase{"BareEscapedLineFeed", "k a\\nb", "a\nb", "a\\nb"},
                    ReaderCase{"QuotedTabEscape", "k \"a\\tb\"", std::nullopt, "a\tb"},
                    ReaderCase{"QuotedUnknownEscape", "k \"a\\qb\"", std::nullopt, "aqb"},
                    ReaderCase{"QuoteInsideQuotes", "k \"a\"b\"", "a\"b", std::nullopt},
                    ReaderCase{"LastQuoteEscaped", "k \"a\\\"", std::nullopt, "\"a\\\""},
                    ReaderCase{"BlanksTrimmed", "  k \t x y \r", "x y", "x y"},
                    ReaderCase{"NoValue", "k   ", std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<ReaderCase>& test) { return std::string(test.param.name); });

TEST(QuickPhrase, HeaderNamesTheCategoryFileAndIsSkipped)
{
    // Phrase serves here as a plain pair of strings. Blank, %, #, ?, control characters and bytes
    // that are not UTF-8 are percent-encoded, while the slashes and 分類 stay readable. In "c%09d"
    // the tab is %09 and the d is the letter that follows it.
    for (const auto& [path, header] : std::vector<Phrase>{
             {"/tmp/my files/分類 100%.bnr", "#nikoriba:file:///tmp/my%20files/分類%20100%25.bnr"},
             {"/a#b?c\td\xFF/k.bnr", "#nikoriba:file:///a%23b%3Fc%09d%FF/k.bnr"}}) {
        EXPECT_EQ(QuickPhraseHeader(path), header);
        for (const FcitxPhraseReader reader : kReaders)
            EXPECT_EQ(fcitxReads(QuickPhraseHeader(path), reader), std::nullopt);
    }
    TempDir dir;
    WorkingFolder here(dir.path());
    ASSERT_TRUE(here.entered());
    // A relative path is completed from the working folder, so the header names the same file
    // wherever it is read. The expected text joins dir.path() as it is, which holds as long as
    // that path has no character to encode.
    EXPECT_EQ(QuickPhraseHeader("k.bnr"), "#nikoriba:file://" + dir.path() + "/k.bnr");
}

// The folder itself comes from XdgBaseFolder, tested on its own.
TEST(QuickPhraseExport, DefaultPathIsInTheDataFolder)
{
    // Both variables are changed below. XDG_DATA_HOME wins while it is set; once it is unset, the
    // path falls back to .local/share under HOME. The path is worked out anew at each call.
    const ScopedEnvironment environment({"XDG_DATA_HOME", "HOME"});
    const std::string tail = "/fcitx5/data/quickphrase.d/nikoriba.mb";
    ScopedEnvironment::set("XDG_DATA_HOME", "/d");
    EXPECT_EQ(QuickPhraseDefaultPath(), "/d" + tail);
    ScopedEnvironment::set("XDG_DATA_HOME", std::nullopt);
    ScopedEnvironment::set("HOME", "/h");
    EXPECT_EQ(QuickPhraseDefaultPath(), "/h/.local/share" + tail);
}

// Needs k.bnr and k.txt in dir; out is a parameter because some tests write into folders that do
// not exist yet.
QuickPhraseResult exportIn(const TempDir& dir, const std::string& out)
{
    return ExportQuickPhrase(dir.file("k.bnr"), dir.file("k.txt"), FaceFormat::Ime, out);
}

TEST(QuickPhraseExport, WritesEveryFiledFaceOnceInOrder)
{
    TempDir dir;
    // The filed readings give 9 rows: three for わらい, two for ネコ and one each for 猫, ねこ and しんいち,
    // the last counted under both categories. The counters below add up to the same: 4 written, 2
    // repeated, 1 without a key, 1 empty and 1 not text.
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
    // The two cat faces differ by a leading blank alone and are both written, so faces are
    // compared exactly and not trimmed first.
    EXPECT_EQ(readBytes(out),
              QuickPhraseHeader(dir.file("k.bnr")) + "\n"
                  + "warai ( ^ ^ )\n"
                    "shinnichi \"\\\\(^o^)/\"\n"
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
    // ｗ is the later face of わらい in the file and moves to the front. (^^) is a favourite under
    // わらい, where the file does not have it, so it adds no line there and the count stays at 4.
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
    // Repeats are looked up by key and face across readings and categories. (^_^) of ニコッ falls
    // away because にこっ already gave it under "nikoxtu", while its (^o^) is new and stays. Likewise
    // がーん under B shares "ga-n" with the half-width spelling under A and adds only its second
    // face.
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
    // ʕ•ᴥ•ʔ fits no category and has no romaji either, so it counts under noKey. いぬ could be filed
    // but is not, so it is neither written nor counted. The second (◣◢) repeats the first.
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

TEST(QuickPhraseExport, MakesItsFoldersAndReplacesTheFileWhenRunAgain)
{
    TempDir dir;
    // The modes of new folders depend on the umask of the process, so it is set before the export
    // runs; otherwise the 0755 expected below would hold on some machines only.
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

    // The second run meets a file that exists, now with mode 0600. It must replace the old line
    // instead of adding to it, and keep the mode the user gave the file.
    writeBytes(dir.file("k.txt"), imeText({{"ねこ", "f2"}}));
    exportIn(dir, out);
    EXPECT_EQ(readBytes(out), QuickPhraseHeader(dir.file("k.bnr")) + "\nneko f2\n");
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // One entry in the folder means that the export leaves no helper file beside the phrase file
    // after two runs.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("data/fcitx5/data/quickphrase.d")),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
