/*
 * Takes snapshots of a file's stat data and the clock, and compares them to tell whether an
 * earlier read still stands.
 */
#include "core/io/FileIdentity.h"

#include <sys/stat.h>

FileIdentity FileIdentity::Of(const std::string& path)
{
    FileIdentity identity;
    // The coarse clock is the one the kernel stamps file times with.
    ::clock_gettime(CLOCK_REALTIME_COARSE, &identity.lookedAt);
    // The clock is read before this look, so a change between the two is stamped no earlier than
    // lookedAt and leaves the snapshot unsettled.
    struct stat status {};
    // A missing file keeps the zero defaults, so two missing files compare equal.
    if (::stat(path.c_str(), &status) != 0)
        return identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = status.st_mtim;
    identity.changed = status.st_ctim;
    return identity;
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    const auto same
        = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
           && same(modified, other.modified) && same(changed, other.changed);
}

bool FileIdentity::Settled() const
{
    // Equal times do not count as settled.
    return !exists || changed.tv_sec < lookedAt.tv_sec
           || (changed.tv_sec == lookedAt.tv_sec && changed.tv_nsec < lookedAt.tv_nsec);
}

bool FileIdentity::StillHolds(const std::string& path) const
{
    return Settled() && *this == Of(path);
}
