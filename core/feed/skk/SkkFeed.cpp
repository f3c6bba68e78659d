/*
 * Installs the faces as an SKK dictionary file and, where fcitx5-skk is in use, enters that file
 * in the user's dictionary list. Send writes the dictionary, then the list, then asks for a
 * reload; Withdraw goes the other way round, so the list does not name a file that is not there.
 * Both hold a lock on the dictionary file while they read and rewrite the list. For ddskk and
 * ibus-skk nothing is configured: Where gives the setting for the user to make.
 */
#include "core/feed/skk/SkkFeed.h"

#include "core/export/ExportError.h"
#include "core/export/ExportFile.h"
#include "core/feed/skk/SkkDictionary.h"
#include "core/feed/skk/SkkDictionaryList.h"
#include "core/io/FileLock.h"
#include "core/io/NikoribaError.h"
#include "core/io/ReadFile.h"
#include "core/io/XdgFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

namespace {

constexpr const char* kListUnderData = "/fcitx5/skk/dictionary_list";

// A path that cannot be examined counts as missing, as the error is dropped.
bool exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The file's bytes, or empty for a missing file. Throws NikoribaError.
std::string readList(const std::string& path)
{
    std::string bytes;
    const int err = ReadWholeFile(path, bytes);
    if (err != 0 && err != ENOENT)
        throw NikoribaError(path + " を読めません。\n" + ExportError::Cause(err));
    return bytes;
}

// A path as an Emacs Lisp string.
std::string lispString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        // Both characters are special inside a Lisp string, so each gets a backslash before it:
        // a"b becomes "a\"b".
        if (c == '"' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + '"';
}

} // namespace

SkkFeed::Folders SkkFeed::ThisUser()
{
    Folders folders{XdgBaseFolder("XDG_DATA_HOME", ".local/share"), {}};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(list, dir, ':');) {
        // Skips empty and relative folders; the XDG rules ask for absolute paths.
        if (!dir.empty() && dir.front() == '/')
            folders.dataDirs.push_back(dir);
    }
    return folders;
}

SkkFeed::SkkFeed(Folders folders, std::function<void()> reloadFcitx5Skk)
    : m_folders(std::move(folders))
    , m_reload(std::move(reloadFcitx5Skk))
{
}

std::string SkkFeed::Key() const
{
    return "Skk";
}

std::string SkkFeed::DictionaryFile() const
{
    return m_folders.dataHome + "/nikoriba/SKK-JISYO.nikoriba";
}

std::string SkkFeed::UserListFile() const
{
    return m_folders.dataHome + kListUnderData;
}

// The first folder in the order of XDG_DATA_DIRS wins. An empty result means no system list, which
// fcitx5SkkFound takes as fcitx5-skk not being installed.
std::string SkkFeed::SystemListFile() const
{
    for (const std::string& dir : m_folders.dataDirs) {
        if (exists(dir + kListUnderData))
            return dir + kListUnderData;
    }
    return {};
}

bool SkkFeed::inDataDirs(const std::string& path) const
{
    for (const std::string& dir : m_folders.dataDirs) {
        if (exists(dir + path))
            return true;
    }
    return false;
}

bool SkkFeed::fcitx5SkkFound() const
{
    return !SystemListFile().empty();
}

// One sign of any of these SKK programs is enough. The ibus and Emacs checks look for their data
// folders or component file and do not tell whether the program is set up for this user.
bool SkkFeed::Found() const
{
    return fcitx5SkkFound() || inDataDirs("/ibus-skk") || inDataDirs("/ibus/component/skk.xml")
           || inDataDirs("/emacs/site-lisp/ddskk") || inDataDirs("/emacs/site-lisp/skk");
}

std::string SkkFeed::DdskkSetting(const std::string& file)
{
    // For /a/b this gives (add-to-list 'skk-extra-jisyo-file-list '("/a/b" . utf-8)).
    return "(add-to-list 'skk-extra-jisyo-file-list '(" + lispString(file) + " . utf-8))";
}

std::string SkkFeed::IbusSkkSetting(const std::string& file)
{
    return "設定の「辞書」にファイル辞書 " + file + " (読み取り専用、UTF-8) を追加";
}

std::string SkkFeed::Where() const
{
    const std::string file = DictionaryFile();
    std::string where = file;
    if (fcitx5SkkFound())
        where.append("\nfcitx5-skk: ").append(UserListFile()).append(" に加えます");
    where.append("\nddskk: ").append(DdskkSetting(file));
    where.append("\nibus-skk: ").append(IbusSkkSetting(file));
    return where;
}

// Reads, changes and rewrites the list, so the caller must hold the lock, as Send does; otherwise
// a change made in between would be lost.
void SkkFeed::addToList() const
{
    const std::string userList = UserListFile();
    const std::string file = DictionaryFile();
    // The user's list replaces the system's as a whole, so it starts as its copy.
    std::string list = readList(userList);
    // An existing but empty user list stays the base: existence decides here, not whether bytes
    // were read.
    if (!exists(userList))
        list = readList(SystemListFile());
    const std::optional<std::string> changed = WithOurDictionary(list, file);
    // The user's list names our file already, so it is not rewritten.
    if (!changed && exists(userList))
        return;
    if (const int err = MakeFolders(std::filesystem::path(userList).parent_path(), 0755))
        throw ExportError(userList, err);
    // Without a change, this point is reached when there was no user list and the copied system
    // list already names our file; the copy is then written as it is.
    ReplaceExportFile(userList, changed ? *changed : list);
}

// Needs the lock too. True means the list was rewritten, which is what Withdraw asks for a reload
// on.
bool SkkFeed::removeFromList() const
{
    const std::string userList = UserListFile();
    if (!exists(userList))
        return false;
    const std::optional<std::string> changed = WithoutOurDictionary(readList(userList), DictionaryFile());
    if (!changed)
        return false;
    ReplaceExportFile(userList, *changed);
    return true;
}

FeedReport SkkFeed::Send(const std::vector<FeedFace>& faces)
{
    const SkkDictionary dictionary = MakeSkkDictionary(faces);
    const std::string file = DictionaryFile();
    // A user list counts even where no system list is found, so an entry in it is kept up to date.
    const bool toFcitx5 = fcitx5SkkFound() || exists(UserListFile());
    // Checked before anything is written, so a refused path leaves no files behind.
    if (toFcitx5 && !SkkListCanHold(file))
        throw NikoribaError(file + " は「,」を含むため、fcitx5-skk の辞書にできません。");
    // The folder has to be there before the lock is taken. 0700 keeps it to this user.
    if (const int err = MakeFolders(std::filesystem::path(file).parent_path(), 0700))
        throw ExportError(file, err);
    // Two copies of the program change the list one after the other.
    FileLock lock(file);
    if (const int err = lock.lock())
        throw ExportError(file, err);
    // Before the list, so that a list entry never points to a dictionary still to be written.
    ReplaceExportFile(file, dictionary.text);
    if (toFcitx5) {
        // The reload is asked for even if the list stayed the same, as the dictionary itself has
        // been replaced.
        addToList();
        if (m_reload)
            m_reload();
    }
    return {dictionary.sent, dictionary.leftOut, false};
}

void SkkFeed::Withdraw()
{
    const std::string file = DictionaryFile();
    // Without our folder there is no lock to take, and nothing of ours.
    FileLock lock(file);
    if (const int err = lock.lock(); err != 0 && err != ENOENT)
        throw ExportError(file, err);
    // The list first: fcitx5-skk never names a file that is gone.
    if (removeFromList() && m_reload)
        m_reload();
    // A file that is already missing is no failure, so Withdraw can be called again.
    if (std::remove(file.c_str()) != 0 && errno != ENOENT)
        throw NikoribaError(file + " を削除できません。\n" + ExportError::Cause(errno));
}
