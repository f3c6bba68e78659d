#pragma once

#include "core/state/FaceListFile.h"

#include <cstddef>
#include <string>
#include <vector>

// The faces the user marked as favourites, each with the reading it was
// marked under, in the order they were added (oldest first), in a
// FaceListFile with a header of its own. A face is a favourite under one
// reading: the same face under another reading is another favourite.
//
// Unlike the recent faces, every change is an explicit user action: a face
// or reading the file cannot hold, a full list and a failed write are
// reported (NikoribaError, FileError), never dropped quietly.
class FavoriteFaces
{
public:
    // Enough for any hand-picked list; it bounds the file a reader accepts
    // (about 14 MiB at the longest faces and readings).
    static constexpr std::size_t Limit = 1000;

    // "favorites" in the StateFolder().
    static std::string DefaultPath();

    // The same favourite: the same face text under the same filed reading;
    // for a reading that cannot be filed (or none), the same reading text.
    // A reading's text is not compared where the filed form is known: a
    // Mozc reading and its look-alike spelling file alike.
    static bool Same(const Face& one, const Face& other);
    static bool Contains(const std::vector<Face>& favorites, const Face& entry);

    explicit FavoriteFaces(std::string path);

    const std::string& FileName() const { return m_path; }

    // The list as the file holds it now; empty for a missing or damaged file.
    std::vector<Face> Load() const;
    bool Contains(const Face& entry) const;

    // Puts the face with its reading at the end, unless it is listed
    // already, and returns the list. Throws NikoribaError for a face
    // FaceListFile cannot keep (or a reading, when one is given), or when
    // the list holds Limit faces; FileError when the file cannot be written.
    std::vector<Face> Add(const Face& entry);
    // Takes the face with that reading out and returns the list; nothing is
    // written when it is not listed. Throws FileError.
    std::vector<Face> Remove(const Face& entry);

private:
    std::string m_path;
};
