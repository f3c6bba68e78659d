/*
 * Puts our faces into Mozc's user dictionary file as one named dictionary and takes it out again.
 * Send first turns the faces into entries, then, under MozcLock, reads the file, swaps our
 * dictionary in the parsed storage and replaces the file if the bytes differ. Withdraw follows the
 * same path with a removal. Both let go of the lock before asking a running server to reload, and
 * when nothing changes they end early without that request.
 */
#include "core/feed/mozc/MozcFeed.h"

#include "core/export/MozcExport.h"
#include "core/feed/mozc/MozcLock.h"
#include "core/feed/mozc/MozcReload.h"
#include "core/feed/mozc/MozcStorage.h"
#include "core/io/FileError.h"
#include "core/io/ReadFile.h"
#include "core/io/ReplaceFile.h"
#include "core/io/XdgFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counted in bytes of UTF-8, not characters: 100 kana of three bytes each just fit, 101 do not.
constexpr std::size_t kMaxFieldBytes = 300;
constexpr std::size_t kMaxEntries = 1000000;
// Mozc itself reads no larger file.
constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;
// Long enough for another copy of the program to finish its send; Mozc's
// dictionary tool holds the lock for as long as it is open.
constexpr std::chrono::milliseconds kLockWait{1500};

constexpr int kEmoticon = 15;
constexpr int kSuggestionOnly = 3;

bool fitsField(const std::string& text)
{
    return text.size() <= kMaxFieldBytes && text.find_first_of("\t\r\n") == std::string::npos;
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string storagePath(const std::string& folder)
{
    return folder + "/user_dictionary.db";
}

NikoribaError failure(const std::string& what, int err, const std::string& path)
{
    return NikoribaError("Mozc の" + what + ": " + FileError::fromErrno(err, path).what());
}

std::string readStorageBytes(const std::string& path, bool& exists)
{
    std::string bytes;
    const int err = ReadFileUpTo(path, kMaxFileBytes, bytes);
    // A missing file is no failure: exists turns false, Send goes on with empty bytes and Withdraw
    // stops there.
    if (err != 0 && err != ENOENT)
        throw failure("ﾕｰｻﾞｰ辞書を読めませんでした", err, path);
    exists = err == 0;
    return bytes;
}

MozcStorage parseStorage(const std::string& bytes, const std::string& path)
{
    // Throwing here, ahead of the write, leaves a file that does not parse as it was, the user's
    // own dictionaries included.
    std::optional<MozcStorage> storage = MozcStorage::Parse(bytes);
    if (!storage)
        throw NikoribaError("Mozc のﾕｰｻﾞｰ辞書が壊れているため書き換えませんでした: " + path);
    return std::move(*storage);
}

// Replaces the file, its modification time moved to another second: the
// server reads the file again only when the time in whole seconds changed.
void replaceStorage(const std::string& path, const std::string& bytes)
{
    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    if (const int err = ReplaceFileContents(path, bytes))
        throw failure("ﾕｰｻﾞｰ辞書を書き込めませんでした", err, path);
    struct stat after {};
    // If the old file was changed at 1000.2 and the new one at 1000.9, both read 1000, so the new
    // time is set to 1001.0; UTIME_OMIT leaves the access time alone.
    if (existed && ::stat(path.c_str(), &after) == 0 && after.st_mtim.tv_sec == before.st_mtim.tv_sec) {
        const timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 1, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
}

} // namespace

MozcFeed::MozcFeed(Ranking ranking)
    : m_ranking([ranking] { return ranking; })
{
}

MozcFeed::MozcFeed(std::function<Ranking()> ranking)
    : m_ranking(std::move(ranking))
{
}

void MozcFeed::setRanking(Ranking ranking)
{
    m_ranking = [ranking] { return ranking; };
}

const char* MozcFeed::DictionaryName()
{
    return "ニコリバ";
}

std::string MozcFeed::ProfileFolder()
{
    const std::string home = HomeFolder();
    const std::string old = home + "/.mozc";
    if (isDirectory(old))
        return old;
    return XdgBaseFolder("XDG_CONFIG_HOME", ".config") + "/mozc";
}

std::string MozcFeed::Key() const
{
    return "Mozc";
}

bool MozcFeed::Found() const
{
    for (const char* server : {"/usr/lib/mozc/mozc_server",
                               "/usr/libexec/mozc/mozc_server",
                               "/usr/lib64/mozc/mozc_server",
                               "/usr/local/lib/mozc/mozc_server"}) {
        if (::access(server, X_OK) == 0)
            return true;
    }
    // Send makes this folder, so after a send Mozc counts as found even without a server at the
    // paths above.
    return isDirectory(ProfileFolder());
}

std::string MozcFeed::Where() const
{
    return storagePath(ProfileFolder()) + " の辞書「" + DictionaryName() + "」";
}

FeedReport MozcFeed::Send(const std::vector<FeedFace>& faces)
{
    FeedReport report;
    std::vector<MozcEntry> entries;
    // Readings are compared as MozcReading gives them. A repeat counts neither as sent nor as left
    // out, and the first face's category stays as the comment.
    std::set<std::pair<std::string, std::string>> taken;
    const int pos = m_ranking() == Ranking::Emoticon ? kEmoticon : kSuggestionOnly;
    for (const FeedFace& face : faces) {
        MozcEntry entry;
        if (!MozcReading(face.reading, entry.key) || !fitsField(entry.key) || face.face.empty()
            || !fitsField(face.face) || entries.size() >= kMaxEntries) {
            ++report.leftOut;
            continue;
        }
        // The server keeps one of each reading and word.
        if (!taken.emplace(entry.key, face.face).second)
            continue;
        entry.value = face.face;
        // A category the comment cannot hold is only left unsaid.
        if (fitsField(face.category))
            entry.comment = face.category;
        entry.pos = pos;
        entries.push_back(std::move(entry));
    }

    const std::string folder = ProfileFolder();
    // The lock file lives in this folder, so the folder has to exist before the lock is tried.
    if (const int err = MakeFolders(folder, 0700))
        throw failure("設定ﾌｫﾙﾀﾞを作れませんでした", err, folder);
    const std::string path = storagePath(folder);
    {
        MozcLock lock(folder + "/.user_dictionary.db.lock");
        if (const int err = lock.lockWithin(kLockWait)) {
            if (err == EWOULDBLOCK) {
                report.deferred = true;
                return report;
            }
            throw failure("辞書をﾛｯｸできませんでした", err, path);
        }
        // Read only once the lock is held: bytes read earlier could miss a change by the
        // dictionary tool, and writing them back would undo it.
        bool exists = false;
        const std::string bytes = readStorageBytes(path, exists);
        MozcStorage storage = parseStorage(bytes, path);
        storage.SetDictionary(DictionaryName(), entries);
        const std::string updated = storage.Serialize();
        report.sent = entries.size();
        // Unchanged bytes end the send here, with no write and no reload; a missing file is still
        // created.
        if (exists && updated == bytes)
            return report;
        replaceStorage(path, updated);
    }
    // By now the file is in place, so a throw from here means that the reload failed, not that the
    // dictionary is unwritten.
    ReloadMozcServer(folder);
    return report;
}

void MozcFeed::Withdraw()
{
    const std::string folder = ProfileFolder();
    const std::string path = storagePath(folder);
    if (!isDirectory(folder))
        return;
    {
        MozcLock lock(folder + "/.user_dictionary.db.lock");
        if (const int err = lock.lockWithin(kLockWait)) {
            // There is no report to mark as deferred here, so a held lock becomes an error that
            // asks the user to close the tool.
            if (err == EWOULDBLOCK)
                throw NikoribaError("Mozc の辞書ﾂｰﾙを閉じてから、もう一度お試しください");
            throw failure("辞書をﾛｯｸできませんでした", err, path);
        }
        bool exists = false;
        const std::string bytes = readStorageBytes(path, exists);
        if (!exists)
            return;
        MozcStorage storage = parseStorage(bytes, path);
        if (!storage.RemoveDictionary(DictionaryName()))
            return;
        replaceStorage(path, storage.Serialize());
    }
    ReloadMozcServer(folder);
}
