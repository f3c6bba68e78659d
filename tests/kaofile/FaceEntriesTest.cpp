/*
 * Checks ForEachKaoEntry against PlainFaceFile, the plain reader taken as the measure. Each round
 * writes one random file, gathers the reading and face pairs handed to the callback in each of
 * three formats, and wants the same pairs in the same order as the plain reader's entries.
 */
#include "core/kaofile/FaceEntries.h"

#include "core/text/Cp932.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/PlainFaceFile.h"
#include "tests/support/RandomFaceFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Against the line-by-line reading: random files over the bytes the rules
// care about, long enough to span the reader's blocks.
TEST(FaceEntries, GivesWhatParsingEachLineGives)
{
    const std::vector<std::string> pieces{"a",
                                          "bb",
                                          "\t",
                                          "\r",
                                          "\n",
                                          "\r\n",
                                          ";",
                                          "\x1A",
                                          sjis("ネコ"),
                                          std::string(130, 'f'),
                                          std::string(70, 'g')};
    RandomFaceFile random(7);
    TempDir dir;
    // Rounds 0, 100 and so on to 1900, twenty in all, draw their number of pieces below 120000;
    // the others stay below 80, which keeps 2000 rounds quick.
    for (int round = 0; round < 2000; ++round) {
        // Ctrl-Z ends the file: rare, so that most files run long.
        const std::string bytes
            = random.pieces(pieces, random.below(round % 100 == 0 ? 120000 : 80), "\x1A", 20);
        const std::string path = dir.file("kao.txt");
        writeBytes(path, bytes);
        for (const std::string fepKind : {"IME", "WXG", "Mozc"}) {
            std::vector<FaceEntry> taken;
            // The callback is handed views, so each pair is copied into strings that outlast the
            // call.
            ForEachKaoEntry(path, FaceFormatOf(fepKind), [&](std::string_view y, std::string_view k) {
                taken.push_back({std::string(y), std::string(k)});
            });
            ASSERT_EQ(taken, PlainFaceFile(path, FaceFormatOf(fepKind)).entries())
                << "round " << round << " " << fepKind;
        }
    }
}

} // namespace
