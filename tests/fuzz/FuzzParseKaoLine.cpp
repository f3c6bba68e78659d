// Feeds one face file line to ParseKaoLine and ParseKaoLineView.
// Input: the first byte picks the format name, the rest is the line.
#include "core/kaofile/CommonUtil.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kMaxFace = 256;

// Neither sentinel can come out of a parse (both hold TABs, the face one is
// longer than any face), so "differs from the sentinel" means "was written".
const std::string kYomiSentinel = "\t<yomi sentinel>\t";
const std::string kKaoSentinel = "\t" + std::string(kMaxFace + 40, 'K') + "\t";

// Index = first byte % 8. The known names get most of the space; slot 4
// holds the near misses, picked by the higher bits, and slot 0 one more.
std::string fepKindFor(std::uint8_t b)
{
    switch (b % 8) {
    case 0:
        return (b >> 3) % 4 == 0 ? "mozc" : ""; // '@' = 0x40, '0' = 0x30
    case 1:
    case 2:
        return "IME"; // 'I' = 0x49
    case 6:
        return "Mozc"; // 'F' = 0x46
    case 3:
    case 5:
    case 7:
        return "WXG"; // 'W' = 0x57
    default:
        break;
    }
    switch ((b >> 3) % 4) {
    case 0:
        return "ime"; // 'D' = 0x44
    case 1:
        return "wxg"; // 'L' = 0x4C
    case 2:
        return std::string("IME\0", 4); // 'T' = 0x54
    default:
        return "WXG "; // '\\' = 0x5C
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string fepKind = fepKindFor(data[0]);
    // A view of the fuzzer's own exactly sized buffer: any read past the line
    // end is caught by ASan.
    const std::string_view line = fuzz::bytes(data + 1, size - 1);
    const bool mozc = fepKind == "Mozc";
    const bool known = fepKind == "IME" || fepKind == "WXG" || mozc;
    const bool ime = fepKind == "IME";
    // The comment marks: ";" for the Windows formats, "#" and "!" for Mozc.
    const bool commentMark
        = !line.empty() && (mozc ? line.front() == '#' || line.front() == '!' : line.front() == ';');

    std::string lineArg(line);
    std::string yomi = kYomiSentinel;
    std::string kao = kKaoSentinel;
    const ParseResult result = ParseKaoLine(fepKind, lineArg, yomi, kao);
    const bool yomiWritten = yomi != kYomiSentinel;
    const bool kaoWritten = kao != kKaoSentinel;

    FUZZ_CHECK(result == EmptyLine || result == CommentLine || result == OtherLine);
    FUZZ_CHECK(lineArg == line);

    if (line.empty()) {
        FUZZ_CHECK(result == EmptyLine);
        FUZZ_CHECK(!yomiWritten && !kaoWritten);
    } else {
        FUZZ_CHECK(result != EmptyLine);
    }
    if (!known) {
        FUZZ_CHECK(!yomiWritten && !kaoWritten);
        FUZZ_CHECK(line.empty() || result == OtherLine);
    }
    if (known && commentMark) {
        FUZZ_CHECK(result == CommentLine);
        FUZZ_CHECK(!yomiWritten && !kaoWritten);
    }
    if (result == CommentLine)
        FUZZ_CHECK(known && commentMark);
    // A line that is neither empty nor a comment is always an entry in IME.
    if (ime && result == OtherLine)
        FUZZ_CHECK(yomiWritten && kaoWritten);

    const auto firstTab = line.find('\t');
    if (yomiWritten) {
        // The reading is the field before the first TAB, never more.
        FUZZ_CHECK(yomi.find('\t') == std::string::npos);
        FUZZ_CHECK(line.substr(0, yomi.size()) == yomi);
        if (firstTab != std::string_view::npos)
            FUZZ_CHECK(yomi.size() == firstTab);
    }
    // A Mozc line is an entry exactly when it holds a reading and a face,
    // of any length; it writes both or neither.
    if (mozc && result == OtherLine) {
        FUZZ_CHECK(yomiWritten == kaoWritten);
        const auto tab = line.find('\t');
        if (kaoWritten) {
            FUZZ_CHECK(tab != std::string_view::npos);
            FUZZ_CHECK(!yomi.empty() && !kao.empty() && kao.find('\t') == std::string::npos);
            FUZZ_CHECK(line.substr(tab + 1, kao.size()) == kao);
            const std::size_t after = tab + 1 + kao.size();
            FUZZ_CHECK(after == line.size() || line[after] == '\t');
        } else {
            FUZZ_CHECK(tab == std::string_view::npos || tab == 0 || tab + 1 == line.size()
                       || line[tab + 1] == '\t');
        }
    }
    if (kaoWritten && !mozc) {
        FUZZ_CHECK(kao.size() <= kMaxFace);
        if (ime) {
            FUZZ_CHECK(kao.find('\t') == std::string::npos);
            // A face is the field between the first and the second TAB.
            if (!kao.empty()) {
                FUZZ_CHECK(firstTab != std::string_view::npos);
                const std::size_t at = firstTab + 1;
                FUZZ_CHECK(line.substr(at, kao.size()) == kao);
                FUZZ_CHECK(line.size() > at + kao.size() && line[at + kao.size()] == '\t');
            }
        }
    }

    // The copy-free variant must agree in every output.
    const FaceFormat format = FaceFormatOf(fepKind);
    std::string yomi2 = kYomiSentinel;
    std::string kao2 = kKaoSentinel;
    bool flag = !kaoWritten; // must be overwritten either way
    const ParseResult result2 = ParseKaoLineView(format, line, yomi2, kao2, &flag);
    FUZZ_CHECK(result2 == result);
    FUZZ_CHECK(yomi2 == yomi);
    FUZZ_CHECK(kao2 == kao);
    FUZZ_CHECK(flag == kaoWritten);

    std::string yomi3 = kYomiSentinel;
    std::string kao3 = kKaoSentinel;
    FUZZ_CHECK(ParseKaoLineView(format, line, yomi3, kao3) == result);
    FUZZ_CHECK(yomi3 == yomi && kao3 == kao);
    return 0;
}
