#pragma once

#include "core/kaofile/FaceFormat.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// One entry of a face file: its reading and face as the file's bytes.
struct FaceEntry {
    std::string yomi;
    std::string kao;
    bool operator==(const FaceEntry&) const = default;
    friend void PrintTo(const FaceEntry& entry, std::ostream* os);
};

// A face file read the plain way, to check the program's faster readers
// against: every line from the format's reader, parsed on its own by
// ParseKaoLineView. Throws FileError as the readers do.
class PlainFaceFile
{
public:
    PlainFaceFile(const std::string& path, FaceFormat format);

    // Every line that yields a face, in file order.
    const std::vector<FaceEntry>& entries() const { return m_entries; }

    // The faces of the reading in file order, as FindKaoList gives them:
    // for "Mozc" the reading is the filed form (Utf8ToCp932Mapped), and
    // every entry filed as it counts.
    std::vector<std::string> facesOf(const std::string& yomi) const;

    // The readings the category generator files, each once, in file order,
    // as the file spells them: "Mozc" those of the entries; the other
    // formats those of every line that is not empty or a comment, the empty
    // reading of the lines before the first other reading left out.
    const std::vector<std::string>& readingsOnce() const { return m_readings; }

private:
    FaceFormat m_format;
    std::vector<FaceEntry> m_entries;
    // The filed form of each entry's reading ("Mozc"), or none.
    std::vector<std::optional<std::string>> m_filed;
    std::vector<std::string> m_readings;
};
