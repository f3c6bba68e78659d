/*
 * Keeps a newest-first list in which a face's text is its identity, whatever its reading. Add
 * normalises the face and edits the list inside FaceListFile::Update; Remember wraps Add and turns
 * a FileError into false. No list is cached here, so each call works from the file.
 */
#include "core/state/RecentFaces.h"

#include "core/io/FileError.h"
#include "core/state/StateFolder.h"

#include <algorithm>

namespace {

using Entries = std::vector<Face>;

bool sameFace(const Face& one, const Face& other)
{
    return one.kao == other.kao;
}

// Name the format, so that a file holding something else reads as damaged.
// The first has no readings: a list without any is still written in it.
constexpr FaceListFile::Format kFormat{
    "# nikoriba recent faces 1\n", "# nikoriba recent faces 2\n", RecentFaces::Limit, sameFace};

} // namespace

std::string RecentFaces::DefaultPath()
{
    return StateFolder() + "/recent";
}

RecentFaces::RecentFaces(std::string path)
    : m_path(std::move(path))
{
}

FaceListFile RecentFaces::file() const
{
    return FaceListFile(m_path, kFormat);
}

std::vector<Face> RecentFaces::Load() const
{
    return file().Load();
}

std::vector<Face> RecentFaces::Add(const Face& face)
{
    const Face entry = face.AsText();
    if (!FaceListFile::Keepable(entry.kao))
        return Load();
    // Starts from the text alone, so an unkeepable reading costs only the reading, not the face.
    Face kept = Face::OfText(entry.kao);
    if (FaceListFile::KeepableYomi(entry)) {
        kept.yomiText = entry.yomiText;
        kept.yomi = entry.yomi;
    }
    return file().Update([&kept](Entries& entries) {
        const auto listed = std::find_if(
            entries.begin(), entries.end(), [&kept](const Face& other) { return sameFace(other, kept); });
        // Erasing before inserting moves a repeated face and gives it the new reading: A, B, C
        // with C added becomes C, A, B.
        if (listed != entries.end())
            entries.erase(listed);
        entries.insert(entries.begin(), kept);
        if (entries.size() > Limit)
            entries.resize(Limit);
    });
}

bool RecentFaces::Remember(const Face& face)
{
    try {
        const Entries entries = Add(face);
        // Add also returns normally for a face it refused, so the front entry is what tells.
        return !entries.empty() && entries.front().kao == face.Text();
    } catch (const FileError&) {
        return false;
    }
}

void RecentFaces::Clear()
{
    file().Update([](Entries& entries) { entries.clear(); });
}
