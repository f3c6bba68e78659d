/*
 * Turns filed faces into dictionary lines of tab-separated fields, leaving out the rows Mozc would
 * refuse. MozcRow, for one face, and ExportMozcDictionary, for a whole collection, both judge a
 * row with rowProblem and build it with appendRow, so they agree on what is taken. The export
 * gathers its output in memory while ForEachExportedFace calls back with the faces, and replaces
 * the file after the last one. Its callbacks hand the converted reading to addRow through a shared
 * local, which has to be set before addRow runs.
 */
#include "core/export/MozcExport.h"

#include "core/export/ExportFile.h"
#include "core/export/FiledFaces.h"
#include "core/text/Cp932.h"
#include "core/text/KanaText.h"

#include <optional>
#include <unicode/unistr.h>
#include <unordered_set>

namespace {

// Mozc refuses longer readings, words and comments.
constexpr std::size_t kMaxFieldBytes = 300;

constexpr std::string_view kPartOfSpeech = "顔文字";

// Tested after full-width ASCII is folded, so Ａ passes as A. A plain space, 0x20, lies just below
// the first range and refuses the whole reading.
bool allowedInReading(char16_t c)
{
    return (c >= 0x21 && c <= 0x7E) || (c >= 0x3041 && c <= 0x3096) // ASCII, hiragana
           || c == 0x309B || c == 0x309C                            // ゛ ゜
           || c == 0x30FB || c == 0x30FC                            // ・ ー
           || c == 0x3001 || c == 0x3002                            // 、 。
           || (c >= 0x300C && c <= 0x300F)                          // 「 」 『 』
           || c == 0x301C;                                          // 〜
}

bool holdsLineBreakOrTab(std::string_view text)
{
    // Any of these would end a field or the line early and shift what follows into the wrong
    // column.
    return text.find_first_of("\t\r\n") != std::string_view::npos;
}

// The row's problem given the reading as Mozc files it (none when refused).
MozcRowProblem rowProblem(const std::optional<std::string>& reading, std::string_view kaoText,
                          std::string_view bunruiText)
{
    // The order of the tests settles which count a row with several faults falls under: an empty
    // face with a bad reading is EmptyFace.
    if (kaoText.empty())
        return MozcRowProblem::EmptyFace;
    if (holdsLineBreakOrTab(kaoText) || holdsLineBreakOrTab(bunruiText))
        return MozcRowProblem::NotText;
    if (!reading)
        return MozcRowProblem::BadReading;
    // Sizes are UTF-8 bytes, three to a kana: a reading of 100 kana is 300 bytes and passes, one
    // of 101 is 303 and does not.
    if (reading->size() > kMaxFieldBytes || kaoText.size() > kMaxFieldBytes
        || bunruiText.size() > kMaxFieldBytes)
        return MozcRowProblem::TooLong;
    return MozcRowProblem::None;
}

// Appends without clearing, so the export can gather all its rows in one string; the LF is left to
// the caller.
void appendRow(const std::string& reading, std::string_view kaoText, std::string_view bunruiText,
               std::string& out)
{
    out.append(reading).append(1, '\t');
    out.append(kaoText).append(1, '\t');
    out.append(kPartOfSpeech).append(1, '\t');
    out.append(bunruiText);
}

std::optional<std::string> mozcReading(std::string_view text)
{
    std::string reading;
    if (!MozcReading(text, reading))
        return std::nullopt;
    return reading;
}

} // namespace

// Every unit is checked before reading is touched, so on false the caller's string keeps its old
// value.
bool MozcReading(std::string_view text, std::string& reading)
{
    const std::string hiragana = ToHiragana(text);
    // Ill-formed UTF-8 turns into U+FFFD here, which allowedInReading refuses, so it needs no test
    // of its own.
    icu::UnicodeString units = icu::UnicodeString::fromUTF8(
        icu::StringPiece(hiragana.data(), static_cast<int32_t>(hiragana.size())));
    if (units.isEmpty())
        return false;
    for (int32_t i = 0; i < units.length(); ++i) {
        char16_t c = units.charAt(i);
        // ～ is U+FF5E, and the subtraction below would make it "~", so it is caught first. The
        // others shift by 0xFEE0: Ａ, U+FF21, becomes 0x41.
        if (c == 0xFF5E)
            c = 0x301C;
        else if (c >= 0xFF01 && c <= 0xFF5D)
            c = static_cast<char16_t>(c - 0xFEE0);
        // A surrogate is never allowed, so units serve as well as characters.
        if (!allowedInReading(c))
            return false;
        units.setCharAt(i, c);
    }
    // toUTF8String appends, so old contents have to go first.
    reading.clear();
    units.toUTF8String(reading);
    return true;
}

MozcRowProblem MozcRow(std::string_view yomiText, std::string_view kaoText, std::string_view bunruiText,
                       std::string& line)
{
    const std::optional<std::string> reading = mozcReading(yomiText);
    const MozcRowProblem problem = rowProblem(reading, kaoText, bunruiText);
    if (problem == MozcRowProblem::None) {
        line.clear();
        // rowProblem gives None only when reading holds a value, so there is one to dereference
        // here and in the export.
        appendRow(*reading, kaoText, bunruiText, line);
    }
    return problem;
}

MozcExportResult ExportMozcDictionary(const std::string& bunruiFile, const std::string& kaoFile,
                                      FaceFormat format, const std::string& outFile,
                                      const std::vector<Face>& favorites)
{
    CheckExportTarget(outFile, bunruiFile, kaoFile);
    MozcExportResult result;
    // Mozc's import guesses the encoding from the first 1 KiB, counting
    // Japanese letters, and takes a file of long symbol faces for Shift_JIS;
    // the byte order mark makes it UTF-8, and the import drops it.
    std::string out = "\xEF\xBB\xBF";
    // The category is not part of the key: a face filed under two categories with the same reading
    // is written once, under the category that comes first.
    std::unordered_set<std::string> written; // "reading TAB face"
    // Faces come reading by reading: each name is converted once per run.
    std::optional<std::string> lastBunrui;
    std::string bunruiText;
    std::optional<std::string> lastYomi;
    std::optional<std::string> reading;
    std::string kaoText;
    // Raises exactly one counter of result for each face, whichever way it leaves.
    const auto addRow = [&](std::string_view kao, std::string_view category) {
        if (!KaoText(kao, format, kaoText)) {
            ++result.notText;
            return;
        }
        switch (rowProblem(reading, kaoText, category)) {
        case MozcRowProblem::EmptyFace:
            ++result.emptyFace;
            return;
        case MozcRowProblem::NotText:
            ++result.notText;
            return;
        case MozcRowProblem::BadReading:
            ++result.badReading;
            return;
        case MozcRowProblem::TooLong:
            ++result.tooLong;
            return;
        case MozcRowProblem::None:
            break;
        }
        if (!written.insert(*reading + '\t' + kaoText).second) {
            ++result.repeated;
            return;
        }
        appendRow(*reading, kaoText, category, out);
        out.push_back('\n');
        ++result.written;
    };
    const auto addFiledFace = [&](std::string_view bunrui, std::string_view yomi, std::string_view kao) {
        if (!lastBunrui || *lastBunrui != bunrui) {
            lastBunrui = bunrui;
            bunruiText = Cp932ToUtf8(bunrui);
        }
        // A refused reading is remembered as nullopt too, so its remaining faces count as
        // badReading without another conversion.
        if (!lastYomi || *lastYomi != yomi) {
            lastYomi = yomi;
            reading = mozcReading(Cp932ToUtf8(yomi));
        }
        addRow(kao, bunruiText);
    };
    // Faces of readings no category can hold come under none.
    std::optional<std::string> lastYomiText;
    // Both callbacks set reading, but each remembers only its own last name. That relies on all
    // filed faces coming before these; with the two mixed, an unchanged name could meet the other
    // callback's reading.
    const auto addUnfileableFace = [&](std::string_view yomiText, std::string_view kao) {
        if (!lastYomiText || *lastYomiText != yomiText) {
            lastYomiText = yomiText;
            reading = mozcReading(yomiText);
        }
        addRow(kao, {});
    };
    ForEachExportedFace(bunruiFile, kaoFile, format, addFiledFace, addUnfileableFace, favorites);
    // Reached only when nothing above threw, so a failed read leaves the old file in place.
    ReplaceExportFile(outFile, out);
    return result;
}
