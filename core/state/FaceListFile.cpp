#include "core/state/FaceListFile.h"

#include "core/text/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

using Entries = FaceListFile::Entries;
using Format = FaceListFile::Format;

// The longest line the program writes: a face and reading at their longest
// with each byte escaped.
constexpr std::size_t kMaxFaceLineBytes = 2 * FaceListFile::MaxFaceBytes + 1;
constexpr std::size_t kMaxLineBytes
    = kMaxFaceLineBytes + 2 * FaceListFile::MaxYomiBytes + 1 + 4 * FaceListFile::MaxYomiBytes + 1;

// The largest file the program writes in the format. Anything larger is not
// ours and is not read.
std::size_t maxFileBytes(const Format& format)
{
    return std::max(format.header.size(), format.headerWithReadings.size()) + format.limit * kMaxLineBytes;
}

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Text fields are UTF-8 and kept as they are; a filed reading is bytes
// (Shift_JIS), written from 0x80 up as \xHH so the file stays UTF-8.
void escape(std::string& text, std::string_view field, bool bytes)
{
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        default:
            if (bytes && byte >= 0x80) {
                text += "\\x";
                text += kHexDigits[byte >> 4];
                text += kHexDigits[byte & 0x0F];
            } else {
                text += c;
            }
        }
    }
}

std::string serialize(const Entries& entries, const Format& format)
{
    const bool withReadings = std::any_of(
        entries.begin(), entries.end(), [](const Face& entry) { return !entry.yomiText.empty(); });
    std::string text(withReadings ? format.headerWithReadings : format.header);
    for (const Face& entry : entries) {
        escape(text, entry.kao, false);
        if (!entry.yomiText.empty()) {
            text += '\t';
            escape(text, entry.yomiText, false);
            text += '\t';
            escape(text, entry.yomi, true);
        }
        text += '\n';
    }
    return text;
}

// A field as escape writes it, or nothing for any other form: only the
// escaped forms are taken, so each list has one file and an unchanged list
// is seen by comparing bytes.
std::optional<std::string> unescape(std::string_view field, bool bytes)
{
    std::string out;
    for (std::size_t at = 0; at < field.size(); ++at) {
        char c = field[at];
        if (c == '\r' || (bytes && static_cast<unsigned char>(c) >= 0x80))
            return std::nullopt;
        if (c == '\\') {
            if (++at == field.size())
                return std::nullopt;
            switch (field[at]) {
            case '\\':
                break;
            case 't':
                c = '\t';
                break;
            case 'r':
                c = '\r';
                break;
            case 'n':
                c = '\n';
                break;
            case 'x': {
                if (!bytes || field.size() - at < 3)
                    return std::nullopt;
                const std::size_t high = kHexDigits.find(field[at + 1]);
                const std::size_t low = kHexDigits.find(field[at + 2]);
                if (high == std::string_view::npos || low == std::string_view::npos || high < 8)
                    return std::nullopt;
                c = static_cast<char>(high << 4 | low);
                at += 2;
                break;
            }
            default:
                return std::nullopt;
            }
        }
        out += c;
    }
    return out;
}

// The entries of a file in either of the format's forms, or nothing for any
// other text. Beyond the limit and repeated entries are dropped rather than
// refused: they lose nothing the list would show.
std::optional<Entries> parse(std::string_view text, const Format& format)
{
    const bool withReadings = text.starts_with(format.headerWithReadings);
    if (withReadings) {
        text.remove_prefix(format.headerWithReadings.size());
    } else if (text.starts_with(format.header)
               && text.size() <= format.header.size() + format.limit * kMaxFaceLineBytes) {
        text.remove_prefix(format.header.size());
    } else {
        return std::nullopt;
    }
    Entries entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt; // cut short
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);

        // The face alone, or with the reading's two forms.
        std::string_view fields[3];
        std::size_t count = 0;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            if (count == 3)
                return std::nullopt;
            fields[count++] = line.substr(from, tab == std::string_view::npos ? tab : tab - from);
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
        if (count == 2 || (count == 3 && !withReadings))
            return std::nullopt;
        Face entry;
        entry.utf8 = true;
        std::optional<std::string> face = unescape(fields[0], false);
        if (!face || !FaceListFile::Keepable(*face))
            return std::nullopt;
        entry.kao = std::move(*face);
        if (count == 3) {
            std::optional<std::string> yomiText = unescape(fields[1], false);
            std::optional<std::string> yomi = unescape(fields[2], true);
            if (!yomiText || !yomi)
                return std::nullopt;
            entry.yomiText = std::move(*yomiText);
            entry.yomi = std::move(*yomi);
            if (!FaceListFile::KeepableYomi(entry))
                return std::nullopt;
        }
        const auto same = [&](const Face& listed) { return format.same(listed, entry); };
        if (entries.size() < format.limit && std::none_of(entries.begin(), entries.end(), same))
            entries.push_back(std::move(entry));
    }
    return entries;
}

// The entries of what a read found: none for a missing, unreadable or
// damaged file.
Entries entriesOf(const FileContent& content, const Format& format)
{
    if (content.error == 0) {
        if (std::optional<Entries> entries = parse(content.bytes, format))
            return std::move(*entries);
    }
    return {};
}

// A missing file is an empty list, so only a list with faces is written
// there; a damaged file is replaced by whatever the list is.
bool needsWrite(const FileContent& content, const std::string& text, const Format& format)
{
    if (content.error == ENOENT)
        return text != format.header;
    return content.error != 0 || content.bytes != text;
}

} // namespace

FaceListFile::FaceListFile(std::string path, const Format& format)
    : m_file(std::move(path), maxFileBytes(format))
    , m_format(format)
{
}

FaceListFile::Entries FaceListFile::Load() const
{
    return entriesOf(m_file.Read(), m_format);
}

FaceListFile::Entries FaceListFile::Update(const std::function<void(Entries&)>& change) const
{
    Entries entries;
    m_file.Update([&](const FileContent& current, std::string& changed) {
        entries = entriesOf(current, m_format);
        change(entries);
        changed = serialize(entries, m_format);
        return needsWrite(current, changed, m_format);
    });
    return entries;
}

bool FaceListFile::Keepable(std::string_view face)
{
    return !face.empty() && face.size() <= MaxFaceBytes && IsUtf8(face);
}

bool FaceListFile::KeepableYomi(const Face& entry)
{
    return !entry.yomiText.empty() && entry.yomiText.size() <= MaxYomiBytes
           && entry.yomi.size() <= MaxYomiBytes && IsUtf8(entry.yomiText);
}
