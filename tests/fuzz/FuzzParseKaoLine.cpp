// Feeds one face file line to ParseKaoLine and ParseKaoLineView.
// Input: the first byte picks the format name, the rest is the line.
#include "core/kaofile/CommonUtil.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The end of an IME or WXG face is looked for in this many bytes after the
// first TAB first, and past them only when they hold none.
constexpr std::size_t kWindow = 256;

// No reading holds a TAB, and no face is longer than its line, so
// "differs from the sentinel" means "was written".
const std::string kYomiSentinel = "\t<yomi sentinel>\t";

// The WXG face of a line, worked out byte by byte: the text before the last
// ':' of the window after the first TAB (the whole line without one), or of
// the whole rest when the window holds none; nothing when there is no ':'
// or it comes first. Quotes around it go; a backslash goes unless a
// backslash stands before it.
std::optional<std::string> wxgFace(std::string_view line)
{
    std::size_t start = 0;
    while (start < line.size() && line[start] != '\t')
        ++start;
    start = start < line.size() ? start + 1 : 0;
    constexpr std::size_t none = std::string_view::npos;
    std::size_t colon = none;
    for (std::size_t i = start; i < line.size() && i < start + kWindow; ++i) {
        if (line[i] == ':')
            colon = i;
    }
    for (std::size_t i = line.size(); colon == none && i > start + kWindow; --i) {
        if (line[i - 1] == ':')
            colon = i - 1;
    }
    if (colon == none || colon == start)
        return std::nullopt;
    std::string body(line.substr(start, colon - start));
    if (body.front() == '"')
        body = body.size() >= 2 ? body.substr(1, body.size() - 2) : std::string();
    std::string face;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || (i > 0 && body[i - 1] == '\\'))
            face += body[i];
    }
    return face;
}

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

    const std::string kKaoSentinel(line.size() + 1, 'K');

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
    if (kaoWritten && ime) {
        // The face is the field between the first and the second TAB, of
        // any length; empty without a second TAB.
        const auto secondTab
            = firstTab == std::string_view::npos ? std::string_view::npos : line.find('\t', firstTab + 1);
        if (secondTab == std::string_view::npos)
            FUZZ_CHECK(kao.empty());
        else
            FUZZ_CHECK(kao == line.substr(firstTab + 1, secondTab - firstTab - 1));
    }
    if (fepKind == "WXG" && result == OtherLine) {
        const std::optional<std::string> face = wxgFace(line);
        FUZZ_CHECK(kaoWritten == face.has_value());
        if (face)
            FUZZ_CHECK(kao == *face);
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
