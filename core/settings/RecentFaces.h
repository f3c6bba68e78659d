#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The faces copied last, most recent first, kept in a small UTF-8 text file:
// a header line, then one face per line with backslash, TAB, CR and LF
// written as \\ \t \r \n. Each change is one read-change-replace under the
// file's lock (as the category file's), so a face another copy of the
// program added meanwhile is kept.
//
// A file that cannot be read or is not in this format counts as an empty
// list and is replaced at the next change; reading reports nothing. A failed
// write throws FileError and leaves the file as it was.
class RecentFaces
{
public:
    static constexpr std::size_t Limit = 30;
    // Longer faces are not kept; it bounds the file a reader must accept.
    static constexpr std::size_t MaxFaceBytes = 4096;

    // $XDG_STATE_HOME/nikoriba/recent, or ~/.local/state/nikoriba/recent when
    // XDG_STATE_HOME is not an absolute path.
    static std::string DefaultPath();

    explicit RecentFaces(std::string path);

    const std::string& FileName() const { return m_path; }

    // The list as the file holds it now; empty for a missing or damaged file.
    std::vector<std::string> Load() const;

    // Puts the face first (moving it if listed, dropping the oldest beyond
    // Limit) and returns the new list. The file and its missing folders
    // (mode 0700) are created when needed. A face that is empty, not valid
    // UTF-8 or longer than MaxFaceBytes is not added; the list is returned
    // as it is.
    std::vector<std::string> Add(const std::string& face);

    // Add for a copy, where the list is only a convenience: a failed write
    // is not reported. Whether the face now heads the list.
    bool Remember(const std::string& face);

    // Empties the list: writes a file with no faces. A missing file stays
    // missing.
    void Clear();

private:
    std::string m_path;
};
