/*
 * Keeps one words file of ours in the imported-words folder of anthy, of anthy-unicode, or of
 * both. Which of them is here is judged by their configuration files, and targets() turns that
 * into the paths that Where shows and Send writes. Send builds the text once and puts the same
 * bytes in each target, while Withdraw clears both paths whatever is found.
 */
#include "core/feed/anthy/AnthyFeed.h"

#include "core/export/ExportError.h"
#include "core/export/ExportFile.h"
#include "core/feed/anthy/AnthyDictionary.h"
#include "core/io/NikoribaError.h"
#include "core/io/XdgFolders.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char* kOurFile = "/imported_words_default.d/nikoriba";

bool isFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void removeFile(const std::string& path)
{
    // A file that is already gone counts as removed, so Withdraw may run twice or for a variant
    // that was not written.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        throw NikoribaError(path + " を削除できません。\n" + ExportError::Cause(errno));
}

} // namespace

AnthyFeed::Folders AnthyFeed::ThisUser()
{
    // anthy looks only at the user database; HOME does not move its folder.
    const passwd* user = ::getpwuid(::getuid());
    return {user && user->pw_dir ? user->pw_dir : HomeFolder(),
            XdgBaseFolder("XDG_CONFIG_HOME", ".config"),
            "/etc"};
}

AnthyFeed::AnthyFeed(Folders folders)
    : m_folders(std::move(folders))
{
}

std::string AnthyFeed::Key() const
{
    return "Anthy";
}

bool AnthyFeed::anthyFound() const
{
    return isFile(m_folders.systemConfig + "/anthy/anthy-conf");
}

bool AnthyFeed::unicodeFound() const
{
    return isFile(m_folders.systemConfig + "/anthy-unicode.conf");
}

bool AnthyFeed::Found() const
{
    return anthyFound() || unicodeFound();
}

std::string AnthyFeed::AnthyFile() const
{
    return m_folders.anthyHome + "/.anthy" + kOurFile;
}

std::string AnthyFeed::UnicodeFile() const
{
    return m_folders.configHome + "/anthy" + kOurFile;
}

std::vector<std::string> AnthyFeed::targets() const
{
    // With neither found the list still holds anthy's path, so Where has something to show; with
    // just anthy-unicode.conf present it holds the anthy-unicode path alone.
    std::vector<std::string> files;
    if (anthyFound() || !unicodeFound())
        files.push_back(AnthyFile());
    if (unicodeFound())
        files.push_back(UnicodeFile());
    return files;
}

std::string AnthyFeed::Where() const
{
    std::string where;
    for (const std::string& file : targets())
        where.append(where.empty() ? "" : "\n").append(file);
    return where;
}

FeedReport AnthyFeed::Send(const std::vector<FeedFace>& faces)
{
    const AnthyDictionary dictionary = MakeAnthyDictionary(faces);
    for (const std::string& file : targets()) {
        // Anthy keeps its folder the user's alone.
        if (const int err = MakeFolders(std::filesystem::path(file).parent_path(), 0700))
            throw ExportError(file, err);
        ReplaceExportFile(file, dictionary.text);
    }
    return {dictionary.sent, dictionary.leftOut, false};
}

void AnthyFeed::Withdraw()
{
    // Not targets(): a package removed since the last send would drop out of that list and its
    // file would stay behind.
    removeFile(AnthyFile());
    removeFile(UnicodeFile());
}
