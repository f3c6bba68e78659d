#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The faces copied last, most recent first, each with the reading it was
// copied under, kept in a small UTF-8 text file: a header line, then one face
// per line, followed where its reading is known by TAB, the reading's text,
// TAB and the reading as category files hold it. Backslash, TAB, CR and LF
// are written as \\ \t \r \n, and in the filed reading each byte from 0x80
// up as \xHH (upper-case hex). A list without readings keeps the first
// format's header, so older copies of the program still read it; they take
// one with readings for a damaged file. Each change is one
// read-change-replace under the file's lock (as the category file's), so a
// face another copy of the program added meanwhile is kept.
//
// A file that cannot be read or is not in this format counts as an empty
// list and is replaced at the next change; reading reports nothing. A failed
// write throws FileError and leaves the file as it was.
class RecentFaces
{
public:
    static constexpr std::size_t Limit = 30;
    // Longer faces are not kept, nor longer readings (the face is kept
    // without it); they bound the file a reader must accept.
    static constexpr std::size_t MaxFaceBytes = 4096;
    static constexpr std::size_t MaxYomiBytes = 1024;

    struct Entry {
        std::string face;          // UTF-8 text
        std::string yomiText = {}; // the reading it was copied under, UTF-8; empty when not known
        std::string yomi = {};     // that reading as category files hold it; empty when it cannot be filed
        bool operator==(const Entry&) const = default;
    };

    // $XDG_STATE_HOME/nikoriba/recent, or ~/.local/state/nikoriba/recent when
    // XDG_STATE_HOME is not an absolute path.
    static std::string DefaultPath();

    explicit RecentFaces(std::string path);

    const std::string& FileName() const { return m_path; }

    // The list as the file holds it now; empty for a missing or damaged file.
    std::vector<Entry> Load() const;

    // Puts the face first with the reading given (moving it if listed,
    // dropping the oldest beyond Limit) and returns the new list. The file
    // and its missing folders (mode 0700) are created when needed. A face
    // that is empty, not valid UTF-8 or longer than MaxFaceBytes is not
    // added; the list is returned as it is. A reading whose text is not
    // valid UTF-8 or either form longer than MaxYomiBytes is not kept.
    std::vector<Entry> Add(const Entry& entry);

    // Add for a copy, where the list is only a convenience: a failed write
    // is not reported. Whether the face now heads the list.
    bool Remember(const Entry& entry);

    // Empties the list: writes a file with no faces. A missing file stays
    // missing.
    void Clear();

private:
    std::string m_path;
};
