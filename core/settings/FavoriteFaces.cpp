/*
 * Keeps the user's hand-picked faces in a file that is read again for each question and each
 * change, so an object holds only the path. Add and Remove hand a lambda to FaceListFile::Update,
 * which lets it edit the entries in place. Same decides in both, and in kFormat, when two entries
 * are one favourite.
 */
#include "core/settings/FavoriteFaces.h"

#include "core/io/NikoribaError.h"
#include "core/io/XdgFolders.h"

#include <algorithm>

namespace {

using Entry = FavoriteFaces::Entry;
using Entries = std::vector<Entry>;

// One header whether or not any face has a reading: no older copy of the
// program reads this file.
constexpr FaceListFile::Format kFormat{"# nikoriba favorite faces 1\n",
                                       "# nikoriba favorite faces 1\n",
                                       FavoriteFaces::Limit,
                                       FavoriteFaces::Same};

} // namespace

std::string FavoriteFaces::DefaultPath()
{
    return XdgBaseFolder("XDG_STATE_HOME", ".local/state") + "/nikoriba/favorites";
}

bool FavoriteFaces::Same(const Entry& one, const Entry& other)
{
    // With both yomi "x", texts "a" and "b" are one favourite; with both yomi empty they are two.
    return one.face == other.face && one.yomi == other.yomi
           && (!one.yomi.empty() || one.yomiText == other.yomiText);
}

bool FavoriteFaces::Contains(const std::vector<Entry>& favorites, const Entry& entry)
{
    return std::any_of(
        favorites.begin(), favorites.end(), [&entry](const Entry& listed) { return Same(listed, entry); });
}

FavoriteFaces::FavoriteFaces(std::string path)
    : m_path(std::move(path))
{
}

std::vector<FavoriteFaces::Entry> FavoriteFaces::Load() const
{
    return FaceListFile(m_path, kFormat).Load();
}

bool FavoriteFaces::Contains(const Entry& entry) const
{
    return Contains(Load(), entry);
}

std::vector<FavoriteFaces::Entry> FavoriteFaces::Add(const Entry& entry)
{
    // Kept as given or not at all: a face kept without its reading would be
    // another favourite than the one chosen.
    const bool withReading = !entry.yomiText.empty() || !entry.yomi.empty();
    // Either form counts as a reading, and an entry with neither skips the second test. The throw
    // comes before the file is touched.
    if (!FaceListFile::Keepable(entry.face) || (withReading && !FaceListFile::KeepableYomi(entry)))
        throw NikoribaError("この顔文字はお気に入りに追加できません");
    return FaceListFile(m_path, kFormat).Update([&entry](Entries& entries) {
        if (Contains(entries, entry))
            return;
        // Tested after the duplicate check, so adding a listed face to a full list still succeeds;
        // with 1000 entries only a new one throws.
        if (entries.size() >= Limit)
            throw NikoribaError("お気に入りは " + std::to_string(Limit) + " 件までです");
        entries.push_back(entry);
    });
}

std::vector<FavoriteFaces::Entry> FavoriteFaces::Remove(const Entry& entry)
{
    return FaceListFile(m_path, kFormat).Update([&entry](Entries& entries) {
        std::erase_if(entries, [&entry](const Entry& listed) { return Same(listed, entry); });
    });
}
