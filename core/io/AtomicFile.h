#pragma once

#include <string>
#include <string_view>

// Replaces a file as a whole: the new content goes to a temporary file in the
// same folder, which is flushed to disk and renamed over the target only on
// commit(). Until then the target stays as it was; an uncommitted temporary
// file is removed. A symbolic link is followed, so the file it names is
// replaced, not the link. A target this process may not write is refused
// (EACCES) before anything is created, and the replacement keeps the
// target's permission bits, and its owner and group where the process may
// set them. Methods return 0 or an errno value.
class AtomicFile
{
public:
    explicit AtomicFile(const std::string& target);
    ~AtomicFile();

    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    [[nodiscard]] int open();
    [[nodiscard]] int write(std::string_view data);
    [[nodiscard]] int commit();

    // The path that commit() replaces (the link's target for a link).
    const std::string& targetPath() const { return m_target; }

private:
    std::string m_target;
    std::string m_tempPath;
    int m_fd = -1;
};
