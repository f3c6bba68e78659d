#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The lines of an "IME" face file (code page 932, lines ended by CR) that
// hold any of a few codes. What a search looks for is rare among a million
// lines, so the file is read in blocks on every core and each block is
// looked through while it is in the cache, the lines found copied out and
// the rest let go: about the cost of reading the file, and no copy of it
// kept. May be used on several threads at once.
class ImeFileText
{
public:
    // Throws FileError when the file cannot be opened.
    explicit ImeFileText(const std::string& path);
    ~ImeFileText();

    ImeFileText(const ImeFileText&) = delete;
    ImeFileText& operator=(const ImeFileText&) = delete;

    // The lines found in one block, in file order, each ended by CR LF:
    // those whose first character may be one of the codes, and the others.
    struct Lines {
        std::string starting;
        std::string others;
    };

    // Where a line must hold a code: as its first character, or anywhere.
    enum class Where { LineStart, Anywhere };

    // The lines that hold the bytes of any of the codes (1 or 2 bytes each)
    // at the start of a character, as far as the bytes tell: a superset of
    // the lines whose text holds one of them. At a line's start only the
    // lines starting with one are taken, and others is empty: a look at a
    // line's first bytes, far less work than a look at every byte.
    // Only the bytes before the
    // first Ctrl-Z count, as every reader of the file takes them. The lines
    // of all blocks in order are those lines, each once. alongside runs
    // once, on another thread where there is one, while the file is read.
    // taken(block, lines) runs for each block as soon as its lines are
    // taken, on the thread that took them, which is free to change them.
    // Throws FileError.
    std::vector<Lines> LinesHolding(const std::vector<std::string>& codes, Where where,
                                    const std::function<void()>& alongside,
                                    const std::function<void(std::size_t, Lines&)>& taken) const;

    // Whether the codes are few enough to look for at once.
    static bool CanLookFor(const std::vector<std::string>& codes);

    // How bytes are looked at: one at a time, 64 at a time with AVX2, or
    // looked up 64 at a time in a table with AVX-512 byte permutes. The
    // widest the CPU has is used, unless tests or benchmarks choose.
    enum class Look { Portable, Avx2, Vbmi };
    static std::vector<Look> AvailableLooks();
    static void UseLook(Look look);

private:
    std::string m_path;
    int m_fd = -1;
};
