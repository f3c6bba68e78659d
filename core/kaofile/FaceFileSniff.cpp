#include "core/kaofile/FaceFileSniff.h"

#include "core/io/ReadFile.h"
#include "core/kaofile/MozcFileReader.h"
#include "core/text/Utf8.h"

#include <algorithm>

namespace {

constexpr char kMozc[] = "Mozc";

// The sample without a character the bounded read cut in two.
std::string_view wholeCharacters(std::string_view head)
{
    if (head.size() < FaceFileSniff::SampleSize)
        return head;
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, head.size()); ++back) {
        const auto byte = static_cast<unsigned char>(head[head.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: the lead is further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? head.substr(0, head.size() - back) : head;
    }
    return head;
}

bool beyondAscii(std::string_view bytes)
{
    return std::any_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

FaceFileSniff FaceFileSniff::OfHead(std::string_view head, FaceFormat chosen)
{
    FaceFileSniff sniff;
    // Only the Shift_JIS formats with CR line ends are misread this way:
    // "Mozc" takes UTF-16, UTF-8 and every line end.
    if (chosen != FaceFormat::Ime && chosen != FaceFormat::Wxg)
        return sniff;
    head = head.substr(0, std::min(head.size(), SampleSize));
    if (MozcFileReader::ReadsAsUtf16(head)) {
        sniff.looks = Looks::Utf16;
        sniff.readBy = kMozc;
        return sniff;
    }
    const std::string_view text = wholeCharacters(head);
    const bool utf8 = IsUtf8(text);
    if (utf8 && (beyondAscii(text) || text.starts_with("\xEF\xBB\xBF"))) {
        sniff.looks = Looks::Utf8;
        sniff.readBy = kMozc;
        return sniff;
    }
    if (head.find('\r') == std::string_view::npos && head.find('\n') != std::string_view::npos) {
        sniff.looks = Looks::LfLineEnds;
        // "Mozc" splits the lines, but reads the text as UTF-8.
        if (utf8)
            sniff.readBy = kMozc;
    }
    return sniff;
}

FaceFileSniff FaceFileSniff::OfFile(const std::string& path, FaceFormat chosen)
{
    if (chosen != FaceFormat::Ime && chosen != FaceFormat::Wxg)
        return {};
    std::string head;
    if (ReadFileHead(path, SampleSize, head) != 0)
        return {};
    return OfHead(head, chosen);
}
