/*
 * Converts kana readings to the romaji that types them and back, both ways from one table of
 * syllables. RomajiKey cuts the text into pieces first and joins them afterwards, because what っ
 * and ん become depends on the piece that follows. KanaOfRomaji walks the letters from the left and
 * settles "-", ん and っ by rule before it looks in the table. Each direction has its own hash map,
 * filled from kSyllables on first use. A round trip need not give the same text back, since
 * katakana becomes hiragana and other characters are dropped.
 */
#include "core/export/RomajiKey.h"

#include "core/text/KanaText.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unicode/utf8.h>
#include <unordered_map>
#include <vector>

namespace {

// Both views are of string literals, which last for the whole run, so the maps can hold them as
// keys and values without copies.
struct Syllable {
    std::string_view kana;
    std::string_view romaji;
};

// What Mozc's romaji table types each kana, or pair of a kana and a small
// one, with. っ and ん depend on what follows and are not here.
constexpr Syllable kSyllables[] = {
    {"あ", "a"},     {"い", "i"},     {"う", "u"},     {"え", "e"},     {"お", "o"},     {"ぁ", "xa"},
    {"ぃ", "xi"},    {"ぅ", "xu"},    {"ぇ", "xe"},    {"ぉ", "xo"},    {"か", "ka"},    {"き", "ki"},
    {"く", "ku"},    {"け", "ke"},    {"こ", "ko"},    {"が", "ga"},    {"ぎ", "gi"},    {"ぐ", "gu"},
    {"げ", "ge"},    {"ご", "go"},    {"さ", "sa"},    {"し", "shi"},   {"す", "su"},    {"せ", "se"},
    {"そ", "so"},    {"ざ", "za"},    {"じ", "ji"},    {"ず", "zu"},    {"ぜ", "ze"},    {"ぞ", "zo"},
    {"た", "ta"},    {"ち", "chi"},   {"つ", "tsu"},   {"て", "te"},    {"と", "to"},    {"だ", "da"},
    {"ぢ", "di"},    {"づ", "du"},    {"で", "de"},    {"ど", "do"},    {"な", "na"},    {"に", "ni"},
    {"ぬ", "nu"},    {"ね", "ne"},    {"の", "no"},    {"は", "ha"},    {"ひ", "hi"},    {"ふ", "fu"},
    {"へ", "he"},    {"ほ", "ho"},    {"ば", "ba"},    {"び", "bi"},    {"ぶ", "bu"},    {"べ", "be"},
    {"ぼ", "bo"},    {"ぱ", "pa"},    {"ぴ", "pi"},    {"ぷ", "pu"},    {"ぺ", "pe"},    {"ぽ", "po"},
    {"ま", "ma"},    {"み", "mi"},    {"む", "mu"},    {"め", "me"},    {"も", "mo"},    {"や", "ya"},
    {"ゆ", "yu"},    {"よ", "yo"},    {"ゃ", "xya"},   {"ゅ", "xyu"},   {"ょ", "xyo"},   {"ら", "ra"},
    {"り", "ri"},    {"る", "ru"},    {"れ", "re"},    {"ろ", "ro"},    {"わ", "wa"},    {"ゐ", "wyi"},
    {"ゑ", "wye"},   {"を", "wo"},    {"ゎ", "xwa"},   {"ゔ", "vu"},    {"ゕ", "xka"},   {"ゖ", "xke"},
    {"きゃ", "kya"}, {"きぃ", "kyi"}, {"きゅ", "kyu"}, {"きぇ", "kye"}, {"きょ", "kyo"}, {"ぎゃ", "gya"},
    {"ぎぃ", "gyi"}, {"ぎゅ", "gyu"}, {"ぎぇ", "gye"}, {"ぎょ", "gyo"}, {"しゃ", "sha"}, {"しぃ", "syi"},
    {"しゅ", "shu"}, {"しぇ", "she"}, {"しょ", "sho"}, {"じゃ", "ja"},  {"じぃ", "jyi"}, {"じゅ", "ju"},
    {"じぇ", "je"},  {"じょ", "jo"},  {"ちゃ", "cha"}, {"ちぃ", "cyi"}, {"ちゅ", "chu"}, {"ちぇ", "che"},
    {"ちょ", "cho"}, {"ぢゃ", "dya"}, {"ぢぃ", "dyi"}, {"ぢゅ", "dyu"}, {"ぢぇ", "dye"}, {"ぢょ", "dyo"},
    {"にゃ", "nya"}, {"にぃ", "nyi"}, {"にゅ", "nyu"}, {"にぇ", "nye"}, {"にょ", "nyo"}, {"ひゃ", "hya"},
    {"ひぃ", "hyi"}, {"ひゅ", "hyu"}, {"ひぇ", "hye"}, {"ひょ", "hyo"}, {"びゃ", "bya"}, {"びぃ", "byi"},
    {"びゅ", "byu"}, {"びぇ", "bye"}, {"びょ", "byo"}, {"ぴゃ", "pya"}, {"ぴぃ", "pyi"}, {"ぴゅ", "pyu"},
    {"ぴぇ", "pye"}, {"ぴょ", "pyo"}, {"みゃ", "mya"}, {"みぃ", "myi"}, {"みゅ", "myu"}, {"みぇ", "mye"},
    {"みょ", "myo"}, {"りゃ", "rya"}, {"りぃ", "ryi"}, {"りゅ", "ryu"}, {"りぇ", "rye"}, {"りょ", "ryo"},
    {"ふぁ", "fa"},  {"ふぃ", "fi"},  {"ふぇ", "fe"},  {"ふぉ", "fo"},  {"ふゃ", "fya"}, {"ふゅ", "fyu"},
    {"ふょ", "fyo"}, {"ゔぁ", "va"},  {"ゔぃ", "vi"},  {"ゔぇ", "ve"},  {"ゔぉ", "vo"},  {"ゔゃ", "vya"},
    {"ゔゅ", "vyu"}, {"ゔょ", "vyo"}, {"つぁ", "tsa"}, {"つぃ", "tsi"}, {"つぇ", "tse"}, {"つぉ", "tso"},
    {"てゃ", "tha"}, {"てぃ", "thi"}, {"てゅ", "thu"}, {"てぇ", "the"}, {"てょ", "tho"}, {"でゃ", "dha"},
    {"でぃ", "dhi"}, {"でゅ", "dhu"}, {"でぇ", "dhe"}, {"でょ", "dho"}, {"とぁ", "twa"}, {"とぃ", "twi"},
    {"とぅ", "twu"}, {"とぇ", "twe"}, {"とぉ", "two"}, {"どぁ", "dwa"}, {"どぃ", "dwi"}, {"どぅ", "dwu"},
    {"どぇ", "dwe"}, {"どぉ", "dwo"}, {"くぁ", "qa"},  {"くぃ", "qi"},  {"くぇ", "qe"},  {"くぉ", "qo"},
    {"ぐぁ", "gwa"}, {"うぁ", "wha"}, {"うぃ", "wi"},  {"うぇ", "we"},  {"うぉ", "who"}, {"いぇ", "ye"},
};

const std::unordered_map<std::string_view, std::string_view>& syllables()
{
    // A local static is filled once, even when several threads make the first call together.
    static const std::unordered_map<std::string_view, std::string_view> map = [] {
        std::unordered_map<std::string_view, std::string_view> m;
        for (const Syllable& s : kSyllables)
            m.emplace(s.kana, s.romaji);
        return m;
    }();
    return map;
}

// Every kana is three bytes of UTF-8.
constexpr std::size_t kKanaBytes = 3;

// Only Typed pieces carry romaji; っ and ん wait for RomajiKey to see what follows. Dropped
// characters stay in the list because they still part their neighbours: in っ!か the っ has no
// consonant after it and becomes "xtu", giving "xtuka".
enum class Kind { Typed, SmallTsu, N, Dropped };

struct Piece {
    Kind kind;
    std::string romaji;
};

bool isVowel(char c)
{
    return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

bool isAsciiAlnum(UChar32 c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Tries a pair of kana, then one kana, then any other character. きゃ matches as a pair and gives
// "kya"; きか does not, so き gives "ki" and the scan moves on three bytes to か.
std::vector<Piece> pieces(std::string_view text)
{
    const auto& table = syllables();
    std::vector<Piece> out;
    for (std::size_t at = 0; at < text.size();) {
        // substr shortens a range that runs past the end, so without this test a last single kana
        // would match as a pair and push at beyond the text.
        if (at + 2 * kKanaBytes <= text.size()) {
            // at is on the first byte of a character here, and the keys are whole kana, so bytes
            // of other characters cannot match by chance.
            if (const auto pair = table.find(text.substr(at, 2 * kKanaBytes)); pair != table.end()) {
                out.push_back({Kind::Typed, std::string(pair->second)});
                at += 2 * kKanaBytes;
                continue;
            }
        }
        if (at + kKanaBytes <= text.size()) {
            if (const auto one = table.find(text.substr(at, kKanaBytes)); one != table.end()) {
                out.push_back({Kind::Typed, std::string(one->second)});
                at += kKanaBytes;
                continue;
            }
        }
        // U8_NEXT moves index on by at least one byte, so the loop ends on ill-formed text too; c
        // is then negative and the piece becomes Dropped.
        auto index = static_cast<int32_t>(at);
        UChar32 c = 0;
        U8_NEXT(text.data(), index, static_cast<int32_t>(text.size()), c);
        at = static_cast<std::size_t>(index);
        // Ａ, U+FF21, becomes 0x41, and the full-width hyphen, U+FF0D, becomes the "-" tested
        // below.
        if (c >= 0xFF01 && c <= 0xFF5E) // full-width ASCII
            c -= 0xFEE0;
        if (c == u'っ')
            out.push_back({Kind::SmallTsu, {}});
        else if (c == u'ん')
            out.push_back({Kind::N, {}});
        else if (c == u'ー' || c == '-')
            out.push_back({Kind::Typed, "-"});
        else if (isAsciiAlnum(c))
            out.push_back({Kind::Typed, std::string(1, static_cast<char>(c))});
        else
            out.push_back({Kind::Dropped, {}});
    }
    return out;
}

} // namespace

// まっちゃ is cut into "ma", っ and "cha"; the っ takes the "c" that follows and the key is "maccha".
// こんにちは gives "konnnichiha", with three n: two for ん and one for に.
std::string RomajiKey(std::string_view text)
{
    const std::vector<Piece> all = pieces(ToHiragana(text));
    std::string key;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Piece* next = i + 1 < all.size() ? &all[i + 1] : nullptr;
        // NUL stands for the end of the text and for a next piece with no romaji of its own, and
        // counts as neither vowel nor consonant. So in っっか the first っ becomes "xtu" and the
        // second doubles the k: "xtukka".
        const char follows = next && next->kind == Kind::Typed ? next->romaji.front() : '\0';
        switch (all[i].kind) {
        case Kind::Typed:
            key += all[i].romaji;
            break;
        case Kind::SmallTsu:
            // Doubling a consonant types っ in every romaji table, but "nn"
            // is ん; the rest needs っ on its own.
            if (follows >= 'a' && follows <= 'z' && !isVowel(follows) && follows != 'n')
                key += follows;
            else
                key += "xtu";
            break;
        case Kind::N:
            // "n" before a vowel, y or n would join it: な, にゃ.
            key += isVowel(follows) || follows == 'y' || follows == 'n' ? "nn" : "n";
            break;
        case Kind::Dropped:
            break;
        }
    }
    return key;
}

namespace {

// The table read backwards: romaji to kana, the longest romaji three letters.
const std::unordered_map<std::string_view, std::string_view>& kanaOfSyllables()
{
    static const std::unordered_map<std::string_view, std::string_view> map = [] {
        std::unordered_map<std::string_view, std::string_view> m;
        // emplace keeps the first kana given for a spelling, so a later table entry that reuses a
        // romaji would not be read back.
        for (const Syllable& s : kSyllables)
            m.emplace(s.romaji, s.kana);
        // The table has no っ, yet RomajiKey writes "xtu" where no consonant can be doubled, and
        // that has to read back.
        m.emplace("xtu", "っ");
        return m;
    }();
    return map;
}

// Has to be no less than the longest romaji in kSyllables: a spelling of four letters added there
// would not be found until this is raised.
constexpr std::size_t kLongestRomaji = 3;

} // namespace

// All or nothing: a single stretch that reads as no kana throws away what was gathered. "kk" gives
// っ, then fails on the lone k and returns empty.
std::string KanaOfRomaji(std::string_view romaji)
{
    const std::string_view text = romaji;
    if (!std::all_of(
            text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-' || c == '\''; }))
        return {};
    const auto& table = kanaOfSyllables();
    std::string kana;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (c == '-') {
            kana += "ー";
            ++at;
            continue;
        }
        // Takes both characters, so "konnnichiha" leaves an n for に and reads こんにちは, while
        // "konnichiha" reads こんいちは.
        if (c == 'n' && (next == 'n' || next == '\'')) {
            kana += "ん";
            at += 2;
            continue;
        }
        // An n at the end also comes here, as next is then NUL. Before a vowel or y it goes on to
        // the table, as in "na" and "nya".
        if (c == 'n' && !isVowel(next) && next != 'y') {
            kana += "ん";
            ++at;
            continue;
        }
        // Only the first letter is used up, since the second begins the next syllable: "kka" is っ,
        // then か. A doubled n has been taken as ん above.
        if (c == next && !isVowel(c) && c != '\'') {
            kana += "っ";
            ++at;
            continue;
        }
        bool found = false;
        // Each spelling ends in its only vowel, so no more than one length can match at a given
        // place. An apostrophe that does not follow n matches nothing and makes the result empty.
        for (std::size_t length = std::min(kLongestRomaji, text.size() - at); length > 0 && !found;
             --length) {
            if (const auto hit = table.find(text.substr(at, length)); hit != table.end()) {
                kana += hit->second;
                at += length;
                found = true;
            }
        }
        if (!found)
            return {};
    }
    return kana;
}
