#pragma once

#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/ImeLineMarker.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Splits the blocks of an "IME" face file (reading TAB face TAB comment)
// into entries as ParseKaoLineView does, and passes each to
// take(yomi, kao, sameYomi), where sameYomi tells that the reading is the one
// of the entry before (false tells nothing). A line without a TAB is an
// entry of the empty reading with the empty face, as is a face without its
// TAB. The marks of a block are walked in order, each line's parts found
// by them alone; a template, so that what takes the entries is compiled
// into the walk, which runs once for each of a million lines.
template<typename Take>
class ImeLineScanner
{
public:
    explicit ImeLineScanner(Take& take)
        : m_take(take)
    {
    }

    // One block of whole lines (only the last block of a file may end
    // without its CR). False once the Ctrl-Z that ends the file was met.
    bool block(std::string_view block)
    {
        const char* const data = block.data();
        const std::size_t size = m_marker.mark(block);
        const std::size_t words = (size + 63) / 64;
        const ImeLineMarker::Marks* const marks = m_marker.marks().data();

        // The walk keeps its state in locals, which stay in registers.
        // A comment line is passed over up to its CR. The reader has passed
        // over the LF of a CR LF split between blocks.
        const auto lineState
            = [&](std::size_t at) { return at < size && data[at] == ';' ? State::Rest : State::Reading; };
        State state = lineState(0);
        std::size_t lineStart = 0;
        std::size_t tab = 0;
        const char* last = nullptr; // the reading of the entry before, in this block
        std::size_t lastSize = 0;
        const auto emit = [&](std::string_view yomi, std::string_view kao) {
            const bool same = last && yomi.size() == lastSize && sameBytes(yomi.data(), last, lastSize);
            m_take(yomi, kao, same);
            last = yomi.data();
            lastSize = yomi.size();
        };
        // A TAB, or a CR (or the end) at: true when it ends the line.
        const auto stop = [&](std::size_t at, bool lineEnd) {
            switch (state) {
            case State::Reading:
                if (!lineEnd) {
                    tab = at;
                    state = State::Face;
                } else if (at > lineStart) { // else an empty line
                    emit(std::string_view(data + lineStart, 0), std::string_view());
                }
                return lineEnd;
            case State::Face:
                if (lineEnd) {
                    emit(std::string_view(data + lineStart, tab - lineStart), std::string_view());
                } else if (at - tab - 1 >= kShortFace) {
                    state = State::LongFace;
                } else {
                    emit(std::string_view(data + lineStart, tab - lineStart),
                         std::string_view(data + tab + 1, at - tab - 1));
                    state = State::Rest;
                }
                return lineEnd;
            case State::LongFace:
                if (lineEnd) {
                    parsed(std::string_view(data + lineStart, at - lineStart));
                    last = nullptr;
                }
                return lineEnd;
            case State::Rest:
                return lineEnd;
            }
            return lineEnd;
        };
        for (std::size_t word = 0; word < words; ++word) {
            const std::uint64_t crs = marks[word].crs;
            for (std::uint64_t stops = marks[word].stops; stops != 0; stops &= stops - 1) {
                const auto bit = static_cast<unsigned>(__builtin_ctzll(stops));
                const std::size_t at = word * 64 + bit;
                if (stop(at, (crs >> bit) & 1)) {
                    // The LF of a CR LF belongs to the line end.
                    lineStart = at + 1 < size && data[at + 1] == '\n' ? at + 2 : at + 1;
                    state = lineState(lineStart);
                }
            }
        }
        if (lineStart < size)
            stop(size, true); // a last line without its CR
        return !m_marker.sawCtrlZ();
    }

private:
    // ParseKaoLineView looks only at a bounded part of a long line; faces
    // up to this long are split here the same way, longer ones by it.
    static constexpr std::size_t kShortFace = 128;

    enum class State : std::uint8_t { Reading, Face, Rest, LongFace };

    void parsed(std::string_view line)
    {
        bool kaoWritten = false;
        if (ParseKaoLineView("IME", line, m_yomi, m_kao, &kaoWritten) == OtherLine && kaoWritten)
            m_take(std::string_view(m_yomi), std::string_view(m_kao), false);
    }

    // Short byte strings compared in two overlapping words, without a call.
    static bool sameBytes(const char* a, const char* b, std::size_t count)
    {
        if (count == 0)
            return true;
        if (count >= 8 && count <= 16)
            return word<std::uint64_t>(a, 0) == word<std::uint64_t>(b, 0)
                   && word<std::uint64_t>(a, count - 8) == word<std::uint64_t>(b, count - 8);
        if (count >= 4 && count < 8)
            return word<std::uint32_t>(a, 0) == word<std::uint32_t>(b, 0)
                   && word<std::uint32_t>(a, count - 4) == word<std::uint32_t>(b, count - 4);
        return std::memcmp(a, b, count) == 0;
    }

    template<typename Word>
    static Word word(const char* bytes, std::size_t at)
    {
        Word value;
        std::memcpy(&value, bytes + at, sizeof value);
        return value;
    }

    Take& m_take;
    ImeLineMarker m_marker;
    std::string m_yomi;
    std::string m_kao;
};
