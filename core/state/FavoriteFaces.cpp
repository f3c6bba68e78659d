/*
 * Keeps the favourite faces in a FaceListFile. The object holds only the path, so each call works
 * on the file as it stands at that moment. Faces pass through AsText before they are compared or
 * stored, and Add and Remove do their work inside Update, under the file's lock.
 */
#include "core/state/FavoriteFaces.h"

#include "core/io/NikoribaError.h"
#include "core/state/StateFolder.h"

#include <algorithm>

namespace {

using Entries = std::vector<Face>;

// One header whether or not any face has a reading: no older copy of the
// program reads this file.
constexpr FaceListFile::Format kFormat{"# nikoriba favorite faces 1\n",
                                       "# nikoriba favorite faces 1\n",
                                       FavoriteFaces::Limit,
                                       FavoriteFaces::Same};

} // namespace

std::string FavoriteFaces::DefaultPath()
{
    return StateFolder() + "/favorites";
}

bool FavoriteFaces::Same(const Face& one, const Face& other)
{
    // The filed reading decides when there is one, and differing reading texts are then ignored.
    // Only when both filed readings are empty do the texts have to match.
    return one.kao == other.kao && one.yomi == other.yomi
           && (!one.yomi.empty() || one.yomiText == other.yomiText);
}

bool FavoriteFaces::Contains(const std::vector<Face>& favorites, const Face& entry)
{
    return std::any_of(
        favorites.begin(), favorites.end(), [&entry](const Face& listed) { return Same(listed, entry); });
}

FavoriteFaces::FavoriteFaces(std::string path)
    : m_path(std::move(path))
{
}

std::vector<Face> FavoriteFaces::Load() const
{
    return FaceListFile(m_path, kFormat).Load();
}

bool FavoriteFaces::Contains(const Face& entry) const
{
    return Contains(Load(), entry.AsText());
}

std::vector<Face> FavoriteFaces::Add(const Face& face)
{
    const Face entry = face.AsText();
    // Kept as given or not at all: a face kept without its reading would be
    // another favourite than the one chosen.
    const bool withReading = !entry.yomiText.empty() || !entry.yomi.empty();
    // A filed reading without its text is refused too, as KeepableYomi requires the text.
    if (!FaceListFile::Keepable(entry.kao) || (withReading && !FaceListFile::KeepableYomi(entry)))
        throw NikoribaError("この顔文字はお気に入りに追加できません");
    return FaceListFile(m_path, kFormat).Update([&entry](Entries& entries) {
        // Tested before the limit, so adding a listed face to a full list is no error.
        if (Contains(entries, entry))
            return;
        // Throwing inside the change makes Update leave the file as it was.
        if (entries.size() >= Limit)
            throw NikoribaError("お気に入りは " + std::to_string(Limit) + " 件までです");
        entries.push_back(entry);
    });
}

std::vector<Face> FavoriteFaces::Remove(const Face& face)
{
    const Face entry = face.AsText();
    return FaceListFile(m_path, kFormat).Update([&entry](Entries& entries) {
        // A face that is not listed leaves the entries as they were; Update writes only if the
        // resulting text differs from the file.
        std::erase_if(entries, [&entry](const Face& listed) { return Same(listed, entry); });
    });
}
