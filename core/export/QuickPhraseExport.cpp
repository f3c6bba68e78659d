#include "core/export/QuickPhraseExport.h"

#include "core/export/ExportError.h"
#include "core/export/ExportFile.h"
#include "core/export/FiledFaces.h"
#include "core/export/RomajiKey.h"
#include "core/io/XdgFolders.h"
#include "core/text/Cp932.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <unicode/utf8.h>
#include <unordered_set>

namespace {

// What fcitx5 trims from a line and splits the key from the value at.
bool isFcitxSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The path's own bytes, readable where they are UTF-8, with white space,
// controls, "%", "#", "?" and bytes that are not UTF-8 written as %XX.
std::string fileUrl(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    const std::string& bytes = error ? path : absolute.native();
    std::string url = "file://";
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(data, at, length, c);
        const bool plain = c > 0x20 && c != 0x7F && c != '%' && c != '#' && c != '?';
        for (int32_t i = start; i < at; ++i) {
            if (plain) {
                url += static_cast<char>(data[i]);
            } else {
                static constexpr char kHex[] = "0123456789ABCDEF";
                url += '%';
                url += kHex[data[i] >> 4];
                url += kHex[data[i] & 0xF];
            }
        }
    }
    return url;
}

} // namespace

std::string QuickPhraseDefaultPath()
{
    return XdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/fcitx5/data/quickphrase.d/nikoriba.mb";
}

std::string QuickPhraseLine(std::string_view key, std::string_view face)
{
    // fcitx5 5.1.20 and later take a bare value as it stands, earlier ones
    // unescape \\ and \n in it too: only a value that holds neither reads
    // the same bare. A quoted one reads the same in both when it escapes
    // only \\, \n and \" (the older reader drops a line with any other).
    const bool quote = face.find_first_of("\\\n") != std::string_view::npos
                       || (!face.empty()
                           && (isFcitxSpace(face.front()) || isFcitxSpace(face.back()) || face.front() == '"'
                               || face.back() == '"'));
    std::string line(key);
    line += ' ';
    if (!quote)
        return line.append(face);
    line += '"';
    for (const char c : face) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '"')
            line += "\\\"";
        else
            line += c;
    }
    line += '"';
    return line;
}

std::string QuickPhraseHeader(const std::string& bunruiFile)
{
    return "#nikoriba:" + fileUrl(bunruiFile);
}

QuickPhraseResult ExportQuickPhrase(const std::string& bunruiFile, const std::string& kaoFile,
                                    FaceFormat format, const std::string& outFile,
                                    const std::vector<Face>& favorites)
{
    CheckExportTarget(outFile, bunruiFile, kaoFile);
    QuickPhraseResult result;
    result.path = outFile;
    std::string out = QuickPhraseHeader(bunruiFile) + '\n';
    std::unordered_set<std::string> written; // "key SPACE face"
    // Faces come reading by reading: each reading is romanised once per run.
    std::optional<std::string> lastYomi;
    std::string key;
    std::string kaoText;
    const auto addLine = [&](std::string_view kao) {
        if (kao.empty()) {
            ++result.emptyFace;
            return;
        }
        if (!KaoText(kao, format, kaoText) || kaoText.find('\0') != std::string::npos) {
            ++result.notText;
            return;
        }
        if (key.empty()) {
            ++result.noKey;
            return;
        }
        // Readings with one key share it: fcitx5 lists every line of a key.
        if (!written.insert(key + ' ' + kaoText).second) {
            ++result.repeated;
            return;
        }
        out += QuickPhraseLine(key, kaoText);
        out += '\n';
        ++result.written;
    };
    const auto addFiledFace = [&](std::string_view, std::string_view yomi, std::string_view kao) {
        if (!lastYomi || *lastYomi != yomi) {
            lastYomi = yomi;
            key = RomajiKey(Cp932ToUtf8(yomi));
        }
        addLine(kao);
    };
    std::optional<std::string> lastYomiText;
    const auto addUnfileableFace = [&](std::string_view yomiText, std::string_view kao) {
        if (!lastYomiText || *lastYomiText != yomiText) {
            lastYomiText = yomiText;
            key = RomajiKey(yomiText);
        }
        addLine(kao);
    };
    ForEachExportedFace(bunruiFile, kaoFile, format, addFiledFace, addUnfileableFace, favorites);
    // New folders get 0755, as data folders usually have and recent fcitx5
    // makes its own: phrases are no secret, unlike the recent faces.
    if (const int err = MakeFolders(std::filesystem::path(outFile).parent_path(), 0755))
        throw ExportError(outFile, err);
    ReplaceExportFile(outFile, out);
    return result;
}
