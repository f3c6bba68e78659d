#pragma once

#include "core/kaofile/FaceFormat.h"

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// The shape of one face file line: a reading, what stands between it and
// the face, the face, what follows it and the line end, each drawn from its
// list. A value listed more than once is drawn that much more often.
struct LineShape {
    std::vector<std::string> readings;
    std::vector<std::string> separators{"\t"};
    std::vector<std::string> faces;
    std::vector<std::string> tails{""};
    std::vector<std::string> ends{"\r\n"};
};

// Random face file bytes, the same for the same seed: pieces strung
// together, lines of a shape, and the ready-made shapes the tests share.
class RandomFaceFile
{
public:
    explicit RandomFaceFile(unsigned seed)
        : m_random(seed)
    {
    }

    // A number below most (most > 0).
    std::size_t below(std::size_t most) { return m_random() % most; }
    bool chance(unsigned oneIn) { return m_random() % oneIn == 0; }
    const std::string& pick(const std::vector<std::string>& from) { return from[below(from.size())]; }

    // count pieces drawn from from. A drawn piece equal to rare is kept one
    // draw in keepRareOneIn only: a Ctrl-Z, say, would end most files early.
    std::string pieces(const std::vector<std::string>& from, std::size_t count, std::string_view rare = {},
                       unsigned keepRareOneIn = 1);
    // One to most pieces: a word, never empty.
    std::string word(const std::vector<std::string>& from, std::size_t most);

    std::string line(const LineShape& shape);
    std::string lines(const LineShape& shape, std::size_t count);
    // Lines until the bytes are at least size long.
    std::string linesUpTo(const LineShape& shape, std::size_t size);

    // A Ctrl-Z at any place, the very start and end among them.
    void insertCtrlZ(std::string& bytes);

    // A line of raw code page 932 bytes from pieces: a comment now and then,
    // up to three TAB-separated runs of pieces, some fields missing, a lone
    // LF inside now and then, CR LF or CR at the end.
    std::string rawLine(const std::vector<std::string>& from);

    // Up to most lines of every kind the format's readers meet: entries,
    // lines without a TAB, comments and headers, lines without a face or
    // without a reading, empty lines; every line end, a "Mozc" byte order
    // mark now and then, and Ctrl-Z (which ends the other formats' files)
    // after a line now and then.
    std::string everyKindOfLine(FaceFormat format, const std::vector<std::string>& readings,
                                std::size_t most);

    // prefix + n + suffix for every n below count, as face lists.
    static std::vector<std::string> numbered(std::string_view prefix, int count,
                                             std::string_view suffix = {});
    // rare once, usual oneIn - 1 times: a list that draws rare one time in oneIn.
    static std::vector<std::string> oneIn(unsigned oneIn, const std::string& rare, const std::string& usual);

private:
    std::mt19937 m_random;
};
