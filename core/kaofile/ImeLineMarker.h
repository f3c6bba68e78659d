#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Marks where the TABs and CRs of a block of an "IME" face file are, 64
// bytes a step with the widest vector unit the CPU has, and cuts the block
// at its first Ctrl-Z: the lines are then split by the marks alone.
class ImeLineMarker
{
public:
    struct Marks {
        std::uint64_t stops; // bit i: byte i of the 64 is a TAB or a CR
        std::uint64_t crs;   // bit i: byte i is a CR
    };

    ImeLineMarker();

    // Marks the block up to its first Ctrl-Z, if any; returns how many of
    // its bytes come before it. Bytes from there on have no marks.
    std::size_t mark(std::string_view block);

    bool sawCtrlZ() const { return m_sawCtrlZ; }
    const std::vector<Marks>& marks() const { return m_marks; }

    // One word of marks per 64 bytes, and a bit for each Ctrl-Z.
    using MarkWords
        = std::size_t (*)(const char* bytes, std::size_t size, Marks* marks, std::uint64_t* ctrlZs);

private:
    MarkWords m_markWords;
    std::vector<Marks> m_marks;
    std::vector<std::uint64_t> m_ctrlZs;
    bool m_sawCtrlZ = false;
};
