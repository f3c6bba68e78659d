#pragma once

#include "core/CommonUtil.h"
#include "core/ImeLineMarker.h"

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
        m_data = block.data();
        m_haveLast = false; // the block before is gone
        const std::size_t size = m_marker.mark(block);
        const std::size_t words = (size + 63) / 64;
        const ImeLineMarker::Marks* const marks = m_marker.marks().data();
        // The reader has passed over the LF of a CR LF split between blocks.
        startLine(0, size);
        for (std::size_t word = 0; word < words; ++word) {
            const std::uint64_t crs = marks[word].crs;
            for (std::uint64_t stops = marks[word].stops; stops != 0; stops &= stops - 1) {
                const auto bit = static_cast<unsigned>(__builtin_ctzll(stops));
                stop(word * 64 + bit, (crs >> bit) & 1, size);
            }
        }
        if (m_lineStart < size)
            stop(size, true, size); // a last line without its CR
        return !m_marker.sawCtrlZ();
    }

private:
    // ParseKaoLineView looks only at a bounded part of a long line; faces
    // up to this long are split here the same way, longer ones by it.
    static constexpr std::size_t kShortFace = 128;

    enum class State : std::uint8_t { Reading, Face, Rest, LongFace };

    void startLine(std::size_t at, std::size_t size)
    {
        m_lineStart = at;
        // A comment line is passed over up to its CR.
        m_state = at < size && m_data[at] == ';' ? State::Rest : State::Reading;
    }

    // A TAB, or a CR (or the end) at.
    void stop(std::size_t at, bool lineEnd, std::size_t size)
    {
        switch (m_state) {
        case State::Reading:
            if (!lineEnd) {
                m_tab = at;
                m_state = State::Face;
                return;
            }
            if (at > m_lineStart) // else an empty line
                emit({}, {});
            break;
        case State::Face:
            if (lineEnd) {
                emit(std::string_view(m_data + m_lineStart, m_tab - m_lineStart), {});
                break;
            }
            if (at - m_tab - 1 >= kShortFace) {
                m_state = State::LongFace;
                return;
            }
            emit(std::string_view(m_data + m_lineStart, m_tab - m_lineStart),
                 std::string_view(m_data + m_tab + 1, at - m_tab - 1));
            m_state = State::Rest;
            return;
        case State::LongFace:
            if (!lineEnd)
                return;
            parsed(std::string_view(m_data + m_lineStart, at - m_lineStart));
            break;
        case State::Rest:
            if (!lineEnd)
                return;
            break;
        }
        // The LF of a CR LF belongs to the line end.
        startLine(at + 1 < size && m_data[at + 1] == '\n' ? at + 2 : at + 1, size);
    }

    void emit(std::string_view yomi, std::string_view kao)
    {
        const bool same
            = yomi.size() == m_lastSize && m_haveLast && sameBytes(yomi.data(), m_last, yomi.size());
        m_take(yomi, kao, same);
        m_haveLast = true;
        m_last = yomi.data();
        m_lastSize = yomi.size();
    }

    void parsed(std::string_view line)
    {
        bool kaoWritten = false;
        if (ParseKaoLineView("IME", line, m_yomi, m_kao, &kaoWritten) == OtherLine && kaoWritten)
            m_take(m_yomi, m_kao, false);
        m_haveLast = false;
    }

    // Short byte strings compared in two overlapping words, without a call.
    static bool sameBytes(const char* a, const char* b, std::size_t count)
    {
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
    const char* m_data = nullptr;
    State m_state = State::Reading;
    std::size_t m_lineStart = 0;
    std::size_t m_tab = 0;
    // The reading of the entry before, while its block is there.
    bool m_haveLast = false;
    const char* m_last = nullptr;
    std::size_t m_lastSize = 0;
    std::string m_yomi;
    std::string m_kao;
};
