/*
 * Keeps the list of recently copied faces in a file, newest first, with nothing cached between
 * calls. Add reduces the entry to what can be kept, then edits the list inside
 * FaceListFile::Update; Remember wraps Add for callers that only want a yes or no.
 */
#include "core/settings/RecentFaces.h"

#include "core/io/FileError.h"
#include "core/io/XdgFolders.h"

#include <algorithm>

namespace {

using Entries = std::vector<RecentFaces::Entry>;

bool sameFace(const RecentFaces::Entry& one, const RecentFaces::Entry& other)
{
    // The reading is left out, so copying a listed face under another reading replaces the old
    // entry.
    return one.face == other.face;
}

// Name the format, so that a file holding something else reads as damaged.
// The first has no readings: a list without any is still written in it.
constexpr FaceListFile::Format kFormat{
    "# nikoriba recent faces 1\n", "# nikoriba recent faces 2\n", RecentFaces::Limit, sameFace};

} // namespace

std::string RecentFaces::DefaultPath()
{
    return XdgBaseFolder("XDG_STATE_HOME", ".local/state") + "/nikoriba/recent";
}

RecentFaces::RecentFaces(std::string path)
    : m_path(std::move(path))
{
}

FaceListFile RecentFaces::file() const
{
    return FaceListFile(m_path, kFormat);
}

std::vector<RecentFaces::Entry> RecentFaces::Load() const
{
    return file().Load();
}

std::vector<RecentFaces::Entry> RecentFaces::Add(const Entry& entry)
{
    if (!FaceListFile::Keepable(entry.face))
        return Load();
    Entry kept{entry.face, {}, {}};
    if (FaceListFile::KeepableYomi(entry)) {
        kept.yomiText = entry.yomiText;
        kept.yomi = entry.yomi;
    }
    return file().Update([&kept](Entries& entries) {
        const auto listed = std::find_if(
            entries.begin(), entries.end(), [&kept](const Entry& other) { return sameFace(other, kept); });
        if (listed != entries.end())
            entries.erase(listed);
        entries.insert(entries.begin(), kept);
        // At most one entry too many: 30 listed and a new one make 31, and the last, the oldest,
        // goes.
        if (entries.size() > Limit)
            entries.resize(Limit);
    });
}

bool RecentFaces::Remember(const Entry& entry)
{
    try {
        const Entries entries = Add(entry);
        // Add returns the list unchanged for a face it cannot keep, so returning normally is not
        // enough to tell success.
        return !entries.empty() && entries.front().face == entry.face;
    } catch (const FileError&) {
        return false;
    }
}

void RecentFaces::Clear()
{
    file().Update([](Entries& entries) { entries.clear(); });
}
