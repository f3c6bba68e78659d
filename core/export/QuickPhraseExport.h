#pragma once

#include "core/kaofile/Face.h"
#include "core/kaofile/FaceFormat.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A phrase file for fcitx5's QuickPhrase: the reading in romaji (RomajiKey),
// a space, the face, one line per face, UTF-8 with LF, after one line naming
// the program and the category file. Readings with the same romaji share
// the key, each face once. Faces left out are each counted once, under the
// first of these reasons that holds.
struct QuickPhraseResult {
    std::string path;
    std::size_t written = 0;
    std::size_t emptyFace = 0;
    // A face whose bytes are not text, or one holding a NUL, which ends
    // fcitx5's line.
    std::size_t notText = 0;
    // The reading gives no romaji.
    std::size_t noKey = 0;
    // The same key and face as a line written before (from the same
    // reading, or another with the same romaji).
    std::size_t repeated = 0;
};

// $XDG_DATA_HOME/fcitx5/data/quickphrase.d/nikoriba.mb, with
// ~/.local/share for XDG_DATA_HOME when that is not an absolute path.
std::string QuickPhraseDefaultPath();

// The phrase line, without its LF, as every fcitx5 release since 5.0.16
// reads it back: the value is bare where it holds no "\" or LF and has no
// white space or quote at either end, else quoted, with "\", LF and " as
// \\, \n and \" (releases before 5.0.16 drop every quoted line, so none is
// quoted that need not be).
std::string QuickPhraseLine(std::string_view key, std::string_view face);

// The first line: "#nikoriba:" and the category file as a file URL. It holds
// no white space, and fcitx5 skips a line without a key and value.
std::string QuickPhraseHeader(const std::string& bunruiFile);

// Writes every face of every reading filed under a category, then those of
// the readings no category file can file (ForEachExportedFace order,
// favorites first within a reading), to outFile, making its missing
// folders, and replaces the file as a whole only when the whole run
// succeeded. Throws FileError when a file it reads fails, ExportError when
// outFile cannot be written, or NikoribaError when outFile is the category
// or face file itself.
QuickPhraseResult ExportQuickPhrase(const std::string& bunruiFile, const std::string& kaoFile,
                                    FaceFormat format, const std::string& outFile,
                                    const std::vector<Face>& favorites = {});
