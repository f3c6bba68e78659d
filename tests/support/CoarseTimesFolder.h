#pragma once

#include "tests/support/TempDir.h"

#include <string>
#include <sys/types.h>

// A folder whose files take their change times from the coarse clock tick,
// so that two rewrites within one tick keep the same times, as on FAT,
// network drives and older kernels. Local disks now stamp each change with
// a time of its own. It is a ramfs that a child mounts in a mount namespace
// of its own and holds while this object lives; the test reaches it through
// the child's root, and the mount goes with the child, so nothing stays
// mounted.
class CoarseTimesFolder
{
public:
    CoarseTimesFolder();
    ~CoarseTimesFolder();

    CoarseTimesFolder(const CoarseTimesFolder&) = delete;
    CoarseTimesFolder& operator=(const CoarseTimesFolder&) = delete;

    // Why there is no such folder here; empty when there is one.
    const std::string& unavailable() const { return m_unavailable; }

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    void mount();
    void checkTimesAreShared();

    TempDir m_mountPoint;
    pid_t m_child = -1;
    int m_hold = -1; // the child holds the mount until this end is closed
    std::string m_path;
    std::string m_unavailable;
};
