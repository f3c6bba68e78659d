#pragma once

#include "core/state/FaceListFile.h"

#include <cstddef>
#include <string>
#include <vector>

// The faces copied last, most recent first, each with the reading it was
// copied under, in a FaceListFile; each face once. A list without readings
// keeps the first format's header, so older copies of the program still
// read it; they take one with readings for a damaged file.
class RecentFaces
{
public:
    static constexpr std::size_t Limit = 30;
    // Longer faces are not kept, nor longer readings (the face is kept
    // without it); they bound the file a reader must accept.
    static constexpr std::size_t MaxFaceBytes = FaceListFile::MaxFaceBytes;
    static constexpr std::size_t MaxYomiBytes = FaceListFile::MaxYomiBytes;

    // "recent" in the StateFolder().
    static std::string DefaultPath();

    explicit RecentFaces(std::string path);

    const std::string& FileName() const { return m_path; }

    // The list as the file holds it now; empty for a missing or damaged file.
    std::vector<Face> Load() const;

    // Puts the face first with the reading given (moving it if listed,
    // dropping the oldest beyond Limit) and returns the new list. The file
    // and its missing folders (mode 0700) are created when needed. A face
    // that is empty, not valid UTF-8 or longer than MaxFaceBytes is not
    // added; the list is returned as it is. A reading whose text is not
    // valid UTF-8 or either form longer than MaxYomiBytes is not kept.
    std::vector<Face> Add(const Face& entry);

    // Add for a copy, where the list is only a convenience: a failed write
    // is not reported. Whether the face now heads the list.
    bool Remember(const Face& entry);

    // Empties the list: writes a file with no faces. A missing file stays
    // missing.
    void Clear();

private:
    FaceListFile file() const;

    std::string m_path;
};
