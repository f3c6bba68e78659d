#pragma once

#include "core/kaofile/FaceFormat.h"

#include <cstddef>
#include <string>
#include <string_view>

// What the first bytes of a face file tell about the format chosen for it:
// whether the file looks like another one, and which format reads it. A
// hint only: the file is read by the format chosen all the same.
class FaceFileSniff
{
public:
    enum class Looks {
        Right,      // nothing against the format chosen
        Utf16,      // "IME" or "WXG" given UTF-16 (a mark, or the NULs of ASCII)
        Utf8,       // "IME" or "WXG" given UTF-8 with text beyond ASCII
        LfLineEnds, // "IME" or "WXG" given LF line ends and no CR at all
    };

    // How far into a file it looks.
    static constexpr std::size_t SampleSize = 64 * 1024;

    // The hint for a file starting with head (at most SampleSize bytes of
    // it; a character cut off at the end of a full sample does not count).
    static FaceFileSniff OfHead(std::string_view head, FaceFormat chosen);
    // The same for the file at path; one that cannot be read gives no hint,
    // reading it says why.
    static FaceFileSniff OfFile(const std::string& path, FaceFormat chosen);

    Looks looks = Looks::Right;
    // The format that reads the file ("Mozc"); empty when none does, as for
    // Shift_JIS text with LF line ends.
    std::string readBy;

    bool Wrong() const { return looks != Looks::Right; }
};
