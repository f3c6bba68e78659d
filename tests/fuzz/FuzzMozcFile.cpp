// Reads the input as a "Mozc" face file with MozcFileReader, line by line and
// in chunks, and holds both against the line rules applied to the text as
// ICU's own converter decodes it; then looks up a few readings with
// the face index and holds the faces against filing every line's reading.
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/FaceIndex.h"
#include "core/kaofile/MozcFileReader.h"
#include "core/text/Cp932.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/MemFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/ucnv.h>
#include <unistd.h>
#include <vector>

namespace {

// Where the reader's reads end: UTF-8 after a quarter block and after a
// block, UTF-16 every quarter block. Some inputs are put behind a filler so
// that such an end falls inside them; other sizes only make that less sharp.
constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kRawBlock = kBlock / 4;

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// Whether a file without a mark is UTF-16, and of which order: its first
// 64 bytes (all of a shorter file) are whole units, none of two NULs, and
// the units of a NUL and a byte from 0x01 to 0x7F number at least 3 and an
// eighth of all, with the NUL on one side at least four times as often as
// on the other.
std::optional<bool> unmarkedLittleEndian(std::string_view bytes)
{
    const std::string_view sample = bytes.substr(0, 64);
    if (sample.size() % 2 == 1)
        return std::nullopt;
    std::size_t little = 0;
    std::size_t big = 0;
    for (std::size_t i = 0; i + 1 < sample.size(); i += 2) {
        const auto a = static_cast<unsigned char>(sample[i]);
        const auto b = static_cast<unsigned char>(sample[i + 1]);
        if (a == 0 && b == 0)
            return std::nullopt;
        if (b == 0 && a < 0x80)
            ++little;
        if (a == 0 && b < 0x80)
            ++big;
    }
    const std::size_t units = sample.size() / 2;
    const auto enough = [&](std::size_t n, std::size_t other) {
        return n >= 3 && n * 8 >= units - units % 8 && n >= 4 * other;
    };
    if (enough(little, big))
        return true;
    if (enough(big, little))
        return false;
    return std::nullopt;
}

// The file's text: a UTF-8 mark dropped, UTF-16 after its mark or without
// one converted.
std::string decoded(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    bool little = bytes.starts_with("\xFF\xFE");
    if (little || bytes.starts_with("\xFE\xFF")) {
        bytes.remove_prefix(2);
    } else if (const std::optional<bool> order = unmarkedLittleEndian(bytes)) {
        little = *order;
    } else {
        return std::string(bytes);
    }
    // Two bytes give at most three, an odd last byte U+FFFD.
    std::string text(bytes.size() / 2 * 3 + 3, '\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = ucnv_convert("UTF-8",
                                        little ? "UTF-16LE" : "UTF-16BE",
                                        text.data(),
                                        static_cast<int32_t>(text.size()),
                                        bytes.data(),
                                        static_cast<int32_t>(bytes.size()),
                                        &error);
    FUZZ_CHECK(U_SUCCESS(error));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// LF, CR LF and CR each end a line; the end ends the last one if not empty.
std::vector<std::string_view> splitByRules(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && !isLineEnd(text[end]))
            ++end;
        lines.push_back(text.substr(pos, end - pos));
        if (end == text.size())
            break;
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

void checkLines(const std::string& path, const std::vector<std::string_view>& expected)
{
    std::size_t i = 0;
    MozcFileReader reader(path);
    while (!reader.eof()) {
        const std::string_view line = reader.readLine();
        FUZZ_CHECK(i < expected.size() && line == expected[i]);
        ++i;
    }
    FUZZ_CHECK(i == expected.size());
}

void checkChunks(const std::string& path, const std::vector<std::string_view>& expected)
{
    std::size_t i = 0;
    bool cutLine = false;
    MozcFileReader reader(path);
    for (std::string_view chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk()) {
        FUZZ_CHECK(!cutLine); // only the last chunk may end inside a line
        cutLine = !isLineEnd(chunk.back());
        for (const std::string_view line : splitByRules(chunk)) {
            FUZZ_CHECK(i < expected.size() && line == expected[i]);
            ++i;
        }
    }
    FUZZ_CHECK(i == expected.size());
}

// Readings worth looking up: those of the first entries as the category
// file files them, one with look-alikes, and the first entry's reading as
// its bytes stand (rarely a filed reading).
std::vector<std::string> readingsFor(const std::vector<std::string_view>& lines, std::uint64_t h)
{
    static const char* const kLookAlikes[] = {
        "\x81\x60",                         // ～
        "\x82\xCB\x82\xB1\x81\x60",         // ねこ～
        "\x81\x60\x82\xCB\x82\xB1",         // ～ねこ
        "\x82\xCB\x81\x7C\x82\xB1\x81\x61", // ね－こ∥
        "\x81\x91\x31",                     // ￠1
    };
    std::vector<std::string> readings;
    std::string firstYomi;
    std::string yomi;
    std::string kao;
    std::string filed;
    for (const std::string_view line : lines) {
        bool written = false;
        if (ParseKaoLineView(FaceFormat::Mozc, line, yomi, kao, &written) != OtherLine || !written)
            continue;
        if (firstYomi.empty())
            firstYomi = yomi;
        if (Utf8ToCp932Mapped(yomi, filed)
            && std::find(readings.begin(), readings.end(), filed) == readings.end()) {
            readings.push_back(filed);
            if (readings.size() == 3)
                break;
        }
    }
    readings.emplace_back(kLookAlikes[fuzz::draw(h, 1) % std::size(kLookAlikes)]);
    readings.push_back(firstYomi);
    return readings;
}

void checkLookups(const std::string& path, const std::vector<std::string_view>& lines, std::uint64_t h,
                  std::size_t most)
{
    std::vector<std::string> readings = readingsFor(lines, h);
    readings.resize(std::min(readings.size(), most));

    // Each entry's reading filed once, or left empty when it has no form.
    struct Entry {
        std::string filed;
        std::string kao;
    };
    std::vector<Entry> entries;
    std::string yomi;
    std::string kao;
    for (const std::string_view line : lines) {
        bool written = false;
        if (ParseKaoLineView(FaceFormat::Mozc, line, yomi, kao, &written) == OtherLine && written) {
            Entry& entry = entries.emplace_back();
            if (!Utf8ToCp932Mapped(yomi, entry.filed))
                entry.filed.clear();
            entry.kao = kao;
        }
    }
    const FaceIndex index(path, FaceFormat::Mozc);
    for (const std::string& wanted : readings) {
        std::vector<std::string> expected;
        for (const Entry& entry : entries) {
            if (!wanted.empty() && entry.filed == wanted)
                expected.push_back(entry.kao);
        }
        std::vector<std::string> found;
        index.ForEachKaoOf(wanted, [&](std::string_view face) { found.emplace_back(face); });
        FUZZ_CHECK(found == expected);
    }
}

void checkFile(const std::string& path, std::string_view content, std::uint64_t h, std::size_t lookups)
{
    const std::string text = decoded(content);
    const std::vector<std::string_view> lines = splitByRules(text);
    checkLines(path, lines);
    checkChunks(path, lines);
    checkLookups(path, lines, h, lookups);
}

// kBlock - 1 'x' bytes and a CR.
const std::string& fillerBytes()
{
    static const std::string bytes = std::string(kBlock - 1, 'x') + '\r';
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemFile plainFile;
    static MemFile fillerFile;
    static MemFile utf16File;
    const std::string_view input = fuzz::bytes(data, size);
    const std::uint64_t h = fuzz::hashOf(input);
    plainFile.set({}, input);
    checkFile(plainFile.path, input, h, 8);

    // A few inputs again behind a filler that puts the end of a read inside
    // them: a line of 'x' for UTF-8, the read ending right after the input's
    // first CR (so the LF that may follow comes only with the next one) or
    // where the hash says; or UTF-16 'x' units after the mark, the input
    // then read as UTF-16 too, the read ending a few bytes into it.
    if (size == 0 || size >= kBlock)
        return 0;
    std::size_t inside = 0;
    switch (h % 128) {
    case 0:
    case 1: {
        if (h % 128 == 0) {
            const auto cr = input.find('\r');
            if (cr == std::string_view::npos)
                return 0;
            inside = cr + 1;
        } else {
            inside = fuzz::draw(h, 0) % (size + 1);
        }
        const std::string_view filler = std::string_view(fillerBytes()).substr(inside);
        fillerFile.set(filler, input);
        checkFile(fillerFile.path, std::string(filler).append(input), h, 2);
        break;
    }
    case 2: {
        // The mark, the units and a CR unit end an even count of bytes before
        // the first read ends, after kRawBlock bytes.
        inside = fuzz::draw(h, 0) % 4 * 2;
        const std::size_t units = (kRawBlock - 4 - inside) / 2;
        std::string bytes = "\xFF\xFE";
        for (std::size_t i = 0; i < units; ++i)
            bytes.append("x", 2);
        bytes.append("\r", 2).append(input);
        utf16File.put(bytes, 0);
        FUZZ_CHECK(::ftruncate(utf16File.fd, static_cast<off_t>(bytes.size())) == 0);
        checkFile(utf16File.path, bytes, h, 2);
        break;
    }
    default:
        break;
    }
    return 0;
}
