#pragma once

#include "core/kaofile/Face.h"
#include "core/kaofile/FaceFormat.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A user dictionary file for Mozc's import (fcitx5-mozc, ibus-mozc): one
// line "reading TAB face TAB 顔文字 TAB category" per face, UTF-8 with LF,
// after a byte order mark; the category is empty for a reading no category
// file can file.
// Rows Mozc would refuse are left out, each counted once, under the first
// of these reasons that holds.
struct MozcExportResult {
    std::size_t written = 0;
    std::size_t emptyFace = 0;
    // A face whose bytes are not text, or a face or category holding TAB,
    // CR or LF.
    std::size_t notText = 0;
    // An empty reading, or one holding a character Mozc refuses in one.
    std::size_t badReading = 0;
    // A reading, face or category longer than Mozc's 300 bytes.
    std::size_t tooLong = 0;
    // The same reading and face as a row written before.
    std::size_t repeated = 0;
};

// The reading as Mozc files it, from the reading's text: full-width ASCII
// made ASCII, but ～ made 〜, the wave dash Mozc's own romaji table types;
// katakana (half-width too) made hiragana. False when Mozc would refuse the
// result: empty, or holding a character other than ASCII "!" to "~",
// hiragana ぁ..ゖ, ゛ ゜ ・ ー 、 。 「 」 『 』 〜.
[[nodiscard]] bool MozcReading(std::string_view text, std::string& reading);

enum class MozcRowProblem { None, EmptyFace, NotText, BadReading, TooLong };

// The dictionary line for one face, without its LF: reading and category as
// text, the face as UTF-8 text. line is written only when the row is taken.
MozcRowProblem MozcRow(std::string_view yomiText, std::string_view kaoText, std::string_view bunruiText,
                       std::string& line);

// Writes every face of every reading filed under a category, then those of
// the readings no category file can file, with an empty category
// (ForEachExportedFace order, favorites first within a reading), to
// outFile, replacing it as a whole only when the whole run succeeded.
// Throws FileError when a file it reads fails, ExportError when outFile
// cannot be written, or NikoribaError when outFile is the category or face
// file itself.
MozcExportResult ExportMozcDictionary(const std::string& bunruiFile, const std::string& kaoFile,
                                      FaceFormat format, const std::string& outFile,
                                      const std::vector<Face>& favorites = {});
