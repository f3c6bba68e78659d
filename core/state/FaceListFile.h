#pragma once

#include "core/kaofile/Face.h"
#include "core/state/StateFile.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A small UTF-8 text file of faces kept in the state folder (the recent and
// the favourite faces) as a StateFile: a header line naming the format, then
// one face per line, followed where its reading is known by TAB, the
// reading's text, TAB and the reading as category files hold it. Backslash,
// TAB, CR and LF are written as \\ \t \r \n, and in the filed reading each
// byte from 0x80 up as \xHH (upper-case hex). Each change is one
// read-change-replace under the file's lock (as the category file's), so what
// another copy of the program wrote meanwhile is kept.
//
// A file that cannot be read or is not in its format counts as an empty
// list and is replaced at the next change; reading reports nothing. A failed
// write throws FileError and leaves the file as it was.
class FaceListFile
{
public:
    // Longer faces are not kept, nor longer readings; they bound the file a
    // reader must accept.
    static constexpr std::size_t MaxFaceBytes = 4096;
    static constexpr std::size_t MaxYomiBytes = 1024;

    // Faces are kept as UTF-8 text (Face::utf8), each with the reading it
    // was kept under where known.
    using Entries = std::vector<Face>;

    struct Format {
        // Written for a list where no face has a reading, and for one where
        // some face has; they may be the same line. Each ends with LF.
        std::string_view header;
        std::string_view headerWithReadings;
        // Entries a file may hold; those beyond are dropped as it is read.
        std::size_t limit;
        // Two entries the list holds only once; a repeat is dropped as the
        // file is read.
        bool (*same)(const Face&, const Face&);
    };

    FaceListFile(std::string path, const Format& format);

    // The list as the file holds it now; empty for a missing or damaged file.
    Entries Load() const;

    // Reads the list, lets change edit it and writes it back when it
    // differs, all under the file's lock; returns the list as written. The
    // file and its missing folders (mode 0700) are made only when there is a
    // list with faces to write. Whatever change throws leaves the file as it
    // was.
    Entries Update(const std::function<void(Entries&)>& change) const;

    // A face the file can hold: not empty, strict UTF-8, at most
    // MaxFaceBytes.
    static bool Keepable(std::string_view face);
    // A reading the file can hold beside a face: its text not empty, strict
    // UTF-8, and both forms at most MaxYomiBytes.
    static bool KeepableYomi(const Face& entry);

private:
    StateFile m_file;
    Format m_format;
};
