/*
 * Builds test files from a seeded generator, from single pieces up to whole files. Everything
 * random goes through below, chance and pick, which each take one number from the same generator.
 * The order and number of draws therefore decide all later bytes: an added, removed or reordered
 * draw changes the file that a seed gives.
 */
#include "tests/support/RandomFaceFile.h"

std::string RandomFaceFile::pieces(const std::vector<std::string>& from, std::size_t count,
                                   std::string_view rare, unsigned keepRareOneIn)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& piece = pick(from);
        // count limits the draws, not the pieces kept, so the result can be shorter. The extra
        // draw is made only for a rare piece.
        if (keepRareOneIn > 1 && piece == rare && !chance(keepRareOneIn))
            continue;
        bytes += piece;
    }
    return bytes;
}

std::string RandomFaceFile::word(const std::vector<std::string>& from, std::size_t most)
{
    return pieces(from, 1 + below(most));
}

std::string RandomFaceFile::line(const LineShape& shape)
{
    // One statement per field: the draws keep their order.
    std::string text = pick(shape.readings);
    text += pick(shape.separators);
    text += pick(shape.faces);
    text += pick(shape.tails);
    text += pick(shape.ends);
    return text;
}

std::string RandomFaceFile::lines(const LineShape& shape, std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += line(shape);
    return bytes;
}

std::string RandomFaceFile::linesUpTo(const LineShape& shape, std::size_t size)
{
    std::string bytes;
    // The last line is kept whole, so the result may exceed size. A shape that yields only empty
    // lines would never end the loop.
    while (bytes.size() < size)
        bytes += line(shape);
    return bytes;
}

void RandomFaceFile::insertCtrlZ(std::string& bytes)
{
    // The + 1 makes the end a valid place and keeps the divisor above zero for empty bytes.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(below(bytes.size() + 1)), '\x1A');
}

std::string RandomFaceFile::rawLine(const std::vector<std::string>& from)
{
    std::string line = chance(15) ? ";" : "";
    line += pieces(from, below(5));
    if (!chance(10)) {
        line += '\t';
        line += pieces(from, below(6));
    }
    if (!chance(3)) {
        line += '\t';
        line += pieces(from, below(4));
    }
    if (chance(20)) {
        line += '\n'; // a lone LF stays in its line
        line += pieces(from, below(3));
    }
    line += chance(6) ? "\r" : "\r\n";
    return line;
}

std::string RandomFaceFile::everyKindOfLine(FaceFormat format, const std::vector<std::string>& readings,
                                            std::size_t most)
{
    const bool mozc = format == FaceFormat::Mozc;
    std::string text = mozc && chance(5) ? "\xEF\xBB\xBF" : "";
    // Gives 0 to most - 1 lines.
    const std::size_t count = below(most);
    for (std::size_t l = 0; l < count; ++l) {
        const std::string yomi = pick(readings);
        // Cases 4 to 7 fall to the default, so half the lines are full entries.
        switch (below(8)) {
        case 0:
            text += yomi; // no TAB
            break;
        case 1:
            text += pick({"", mozc ? "#c\tf" : ";c\tf", mozc ? "!h" : ";"});
            break;
        case 2:
            text += yomi + (mozc ? "\t\tn" : "\t"); // no face
            break;
        case 3:
            text += "\t" + pick({"f", ""}); // no reading
            break;
        default:
            // Wxg has a colon after the face where the others have a TAB, so two of the faces
            // contain one, after a backslash or in quotes.
            text += yomi + "\t" + pick({"(^_^)", "f\\:", "\"a:b\""})
                    + (format == FaceFormat::Wxg ? ":n" : "\tn");
        }
        text += pick({"\r\n", "\r\n", "\r\n", "\n", "\r"});
        if (!mozc && chance(40))
            text += "\x1A";
    }
    return text;
}

std::vector<std::string> RandomFaceFile::numbered(std::string_view prefix, int count, std::string_view suffix)
{
    std::vector<std::string> texts;
    for (int n = 0; n < count; ++n) {
        std::string text(prefix);
        text += std::to_string(n);
        text += suffix;
        texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<std::string> RandomFaceFile::oneIn(unsigned oneIn, const std::string& rare,
                                               const std::string& usual)
{
    // oneIn must be at least 1; 4 gives rare and three times usual.
    std::vector<std::string> texts(oneIn - 1, usual);
    texts.insert(texts.begin(), rare);
    return texts;
}
