#include "core/state/FaceListFile.h"

#include "core/io/AtomicFile.h"
#include "core/io/FileError.h"
#include "core/io/FileLock.h"
#include "core/io/ReplaceFile.h"
#include "core/io/XdgFolders.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF,
// which another program would decode differently or not at all.
bool isUtf8(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80; // the range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (text.size() - at < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[at + k]);
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
                return false;
        }
        at += length;
    }
    return true;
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

enum class FileState { Missing, Unusable, Read };

FileState readFile(const std::string& path, std::size_t maxBytes, std::string& out)
{
    out.clear();
    // Without O_NONBLOCK a FIFO standing in the file's place would hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? FileState::Missing : FileState::Unusable;
    FileState state = FileState::Unusable;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= maxBytes) {
        char block[65536];
        for (;;) {
            const ssize_t n = ::read(fd, block, sizeof block);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            if (n == 0) {
                state = FileState::Read;
                break;
            }
            out.append(block, static_cast<std::size_t>(n));
            if (out.size() > maxBytes)
                break; // grew while being read
        }
    }
    ::close(fd);
    return state;
}

struct Reading {
    FileState state;
    std::string bytes;
    Entries entries;
};

Reading readEntries(const std::string& path, const Format& format)
{
    Reading reading;
    reading.state = readFile(path, maxFileBytes(format), reading.bytes);
    if (reading.state == FileState::Read) {
        if (std::optional<Entries> entries = parse(reading.bytes, format))
            reading.entries = std::move(*entries);
    }
    return reading;
}

// A missing file is an empty list, so only a list with faces is written
// there; a damaged file is replaced by whatever the list is.
bool needsWrite(const Reading& reading, const std::string& text, const Format& format)
{
    if (reading.state == FileState::Missing)
        return text != format.header;
    return reading.state == FileState::Unusable || reading.bytes != text;
}

} // namespace

FaceListFile::FaceListFile(std::string path, const Format& format)
    : m_path(std::move(path))
    , m_format(format)
{
}

FaceListFile::Entries FaceListFile::Load() const
{
    return readEntries(m_path, m_format).entries;
}

// Nothing is created (no folder, no lock file) when there is nothing to
// write.
FaceListFile::Entries FaceListFile::Update(const std::function<void(Entries&)>& change) const
{
    const std::string target = AtomicFile(m_path).targetPath();
    Reading reading = readEntries(target, m_format);
    change(reading.entries);
    if (!needsWrite(reading, serialize(reading.entries, m_format), m_format))
        return reading.entries;

    // Folders made here are for this user alone: the lists tell what the
    // user copied and likes.
    if (const int err = MakeFolders(std::filesystem::path(target).parent_path(), 0700))
        throw FileError::fromErrno(err, target);
    FileLock lock(target);
    if (const int err = lock.lock())
        throw FileError::fromErrno(err, target);
    reading = readEntries(target, m_format);
    change(reading.entries);
    const std::string text = serialize(reading.entries, m_format);
    if (!needsWrite(reading, text, m_format))
        return reading.entries;
    ReplaceFileWith(target, text);
    return reading.entries;
}

bool FaceListFile::Keepable(std::string_view face)
{
    return !face.empty() && face.size() <= MaxFaceBytes && isUtf8(face);
}

bool FaceListFile::KeepableYomi(const Face& entry)
{
    return !entry.yomiText.empty() && entry.yomiText.size() <= MaxYomiBytes
           && entry.yomi.size() <= MaxYomiBytes && isUtf8(entry.yomiText);
}
