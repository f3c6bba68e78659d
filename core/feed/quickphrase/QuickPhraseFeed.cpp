/*
 * Writes the faces to a phrase file for fcitx5, removes that file again, and asks for a reload
 * after either change. Send builds the whole text first, then makes the folder, replaces the file
 * and calls the reload hook. The hook may be empty, in which case the files change without a
 * reload.
 */
#include "core/feed/quickphrase/QuickPhraseFeed.h"

#include "core/export/ExportError.h"
#include "core/export/ExportFile.h"
#include "core/export/QuickPhraseExport.h"
#include "core/export/RomajiKey.h"
#include "core/io/NikoribaError.h"
#include "core/io/XdgFolders.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace {

// The file's bytes for the faces.
std::string phraseText(const std::vector<FeedFace>& faces, FeedReport& report)
{
    // fcitx5 skips a line without white space.
    std::string text = "#nikoriba\n";
    std::unordered_set<std::string> written; // "key SPACE face"
    // Keeps the last key, so a run of faces with the same reading is converted once. The pointer
    // stays valid because faces does not change during the loop.
    const std::string* lastReading = nullptr;
    std::string key;
    for (const FeedFace& face : faces) {
        if (!lastReading || *lastReading != face.reading) {
            lastReading = &face.reading;
            key = RomajiKey(face.reading);
        }
        if (key.empty() || face.face.empty() || face.face.find('\0') != std::string::npos) {
            ++report.leftOut;
            continue;
        }
        // A repeat counts neither as sent nor as left out, so the two counts can add up to less
        // than the number of faces.
        if (!written.insert(key + ' ' + face.face).second)
            continue;
        text += QuickPhraseLine(key, face.face);
        text += '\n';
        ++report.sent;
    }
    return text;
}

} // namespace

QuickPhraseFeed::QuickPhraseFeed(std::function<void()> reload, std::string path)
    : m_reload(std::move(reload))
    , m_path(std::move(path))
{
}

std::string QuickPhraseFeed::Key() const
{
    return "QuickPhrase";
}

bool QuickPhraseFeed::Found() const
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset and an empty variable both give the standard folders.
    std::stringstream folders(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::error_code error;
        // With an error code, a folder that cannot be examined counts as one without the addon and
        // does not throw.
        if (!folder.empty()
            && std::filesystem::is_regular_file(folder + "/fcitx5/addon/quickphrase.conf", error))
            return true;
    }
    return false;
}

std::string QuickPhraseFeed::Where() const
{
    return m_path;
}

FeedReport QuickPhraseFeed::Send(const std::vector<FeedFace>& faces)
{
    FeedReport report;
    const std::string text = phraseText(faces, report);
    // 0755 as fcitx5 makes its own data folders: phrases are no secret.
    if (const int err = MakeFolders(std::filesystem::path(m_path).parent_path(), 0755))
        throw ExportError(m_path, err);
    ReplaceExportFile(m_path, text);
    // Comes after the file is in place, so the reload reads the new phrases. If the hook throws,
    // the new file stays.
    if (m_reload)
        m_reload();
    return report;
}

void QuickPhraseFeed::Withdraw()
{
    std::error_code error;
    // A file that is already gone gives false with no error, so withdrawing twice is harmless and
    // the second time asks for no reload.
    const bool removed = std::filesystem::remove(m_path, error);
    if (error)
        throw NikoribaError(m_path + " を削除できません。\n" + ExportError::Cause(error.value()));
    if (removed && m_reload)
        m_reload();
}
