#include "core/kaofile/FaceEntries.h"

#include "core/text/Cp932.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

namespace {

std::string sjis(std::string_view text)
{
    std::string bytes;
    if (!Utf8ToCp932(text, bytes))
        throw std::invalid_argument("not in code page 932: " + std::string(text));
    return bytes;
}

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
    std::mt19937 random(7);
    TempDir dir;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % (round % 100 == 0 ? 120000 : 80));
        for (int i = 0; i < count; ++i) {
            const std::size_t piece = random() % pieces.size();
            // Ctrl-Z ends the file: rare, so that most files run long.
            if (piece != 7 || random() % 20 == 0)
                bytes += pieces[piece];
        }
        const std::string path = dir.file("kao.txt");
        writeBytes(path, bytes);
        for (const std::string fepKind : {"IME", "WXG"}) {
            std::vector<std::pair<std::string, std::string>> expected;
            TextFileReader reader(path);
            std::string yomi;
            std::string kao;
            while (!reader.eof()) {
                bool written = false;
                if (ParseKaoLineView(FaceFormatOf(fepKind), reader.readLine(), yomi, kao, &written)
                        == OtherLine
                    && written)
                    expected.emplace_back(yomi, kao);
            }
            std::vector<std::pair<std::string, std::string>> taken;
            ForEachKaoEntry(path, FaceFormatOf(fepKind), [&](std::string_view y, std::string_view k) {
                taken.emplace_back(y, k);
            });
            ASSERT_EQ(taken, expected) << "round " << round << " " << fepKind;
        }
    }
}

} // namespace
