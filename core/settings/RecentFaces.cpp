#include "core/settings/RecentFaces.h"

#include "core/export/ExportFile.h"
#include "core/io/AtomicFile.h"
#include "core/io/FileError.h"
#include "core/io/FileLock.h"
#include "core/io/XdgFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Faces = std::vector<std::string>;

// Names the format, so that a file holding something else reads as damaged.
constexpr std::string_view kHeader = "# nikoriba recent faces 1\n";

// The largest file the program writes: every face at its longest with each
// byte escaped. Anything larger is not ours and is not read.
constexpr std::size_t kMaxFileBytes
    = kHeader.size() + RecentFaces::Limit * (2 * RecentFaces::MaxFaceBytes + 1);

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

bool keepable(std::string_view face)
{
    return !face.empty() && face.size() <= RecentFaces::MaxFaceBytes && isUtf8(face);
}

std::string serialize(const Faces& faces)
{
    std::string text(kHeader);
    for (const std::string& face : faces) {
        for (const char c : face) {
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
                text += c;
            }
        }
        text += '\n';
    }
    return text;
}

// The faces of a file in the format, or nothing for any other text. Only
// the escaped forms are taken, so each list has one file and an unchanged
// list is seen by comparing bytes. Beyond Limit and repeated faces are
// dropped rather than refused: they lose nothing the list would show.
std::optional<Faces> parse(std::string_view text)
{
    if (!text.starts_with(kHeader))
        return std::nullopt;
    text.remove_prefix(kHeader.size());
    Faces faces;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt; // cut short
        std::string face;
        for (std::size_t at = 0; at < end; ++at) {
            char c = text[at];
            if (c == '\t' || c == '\r')
                return std::nullopt;
            if (c == '\\') {
                if (++at == end)
                    return std::nullopt;
                switch (text[at]) {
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
                default:
                    return std::nullopt;
                }
            }
            face += c;
        }
        if (!keepable(face))
            return std::nullopt;
        if (faces.size() < RecentFaces::Limit && std::find(faces.begin(), faces.end(), face) == faces.end())
            faces.push_back(std::move(face));
        text.remove_prefix(end + 1);
    }
    return faces;
}

enum class FileState { Missing, Unusable, Read };

FileState readFile(const std::string& path, std::string& out)
{
    out.clear();
    // Without O_NONBLOCK a FIFO standing in the file's place would hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? FileState::Missing : FileState::Unusable;
    FileState state = FileState::Unusable;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && static_cast<std::size_t>(st.st_size) <= kMaxFileBytes) {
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
            if (out.size() > kMaxFileBytes)
                break; // grew while being read
        }
    }
    ::close(fd);
    return state;
}

struct Reading {
    FileState state;
    std::string bytes;
    Faces faces;
};

Reading readFaces(const std::string& path)
{
    Reading reading;
    reading.state = readFile(path, reading.bytes);
    if (reading.state == FileState::Read) {
        if (std::optional<Faces> faces = parse(reading.bytes))
            reading.faces = std::move(*faces);
    }
    return reading;
}

// A missing file is an empty list, so only a list with faces is written
// there; a damaged file is replaced by whatever the list is.
bool needsWrite(const Reading& reading, const std::string& text)
{
    if (reading.state == FileState::Missing)
        return text != kHeader;
    return reading.state == FileState::Unusable || reading.bytes != text;
}

// One read-change-replace of the list under the file's lock. Nothing is
// created (no folder, no lock file) when there is nothing to write.
Faces update(const std::string& path, const std::function<void(Faces&)>& change)
{
    const std::string target = AtomicFile(path).targetPath();
    Reading reading = readFaces(target);
    change(reading.faces);
    if (!needsWrite(reading, serialize(reading.faces)))
        return reading.faces;

    // Folders made here are for this user alone: the list tells what the
    // user copied.
    if (const int err = MakeFolders(std::filesystem::path(target).parent_path(), 0700))
        throw FileError::fromErrno(err, target);
    FileLock lock(target);
    if (const int err = lock.lock())
        throw FileError::fromErrno(err, target);
    reading = readFaces(target);
    change(reading.faces);
    const std::string text = serialize(reading.faces);
    if (!needsWrite(reading, text))
        return reading.faces;
    ReplaceFileWith(target, text);
    return reading.faces;
}

} // namespace

std::string RecentFaces::DefaultPath()
{
    return XdgBaseFolder("XDG_STATE_HOME", ".local/state") + "/nikoriba/recent";
}

RecentFaces::RecentFaces(std::string path)
    : m_path(std::move(path))
{
}

std::vector<std::string> RecentFaces::Load() const
{
    return readFaces(m_path).faces;
}

std::vector<std::string> RecentFaces::Add(const std::string& face)
{
    if (!keepable(face))
        return Load();
    return update(m_path, [&face](Faces& faces) {
        const auto listed = std::find(faces.begin(), faces.end(), face);
        if (listed != faces.end())
            faces.erase(listed);
        faces.insert(faces.begin(), face);
        if (faces.size() > Limit)
            faces.resize(Limit);
    });
}

bool RecentFaces::Remember(const std::string& face)
{
    try {
        const Faces faces = Add(face);
        return !faces.empty() && faces.front() == face;
    } catch (const FileError&) {
        return false;
    }
}

void RecentFaces::Clear()
{
    update(m_path, [](Faces& faces) { faces.clear(); });
}
