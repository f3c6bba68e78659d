// Reads the input as a face file with TextFileReader, line by line and in
// chunks (cut at the Ctrl-Z by the reader or by the scanner), and holds each
// against the line rules.
#include "core/kaofile/TextFileReader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/MemFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The reader's block size. Some inputs are put behind a filler line so that
// the block boundary falls inside them; a different block size only makes
// that less sharp, never wrong.
constexpr std::size_t kBlock = 1 << 20;

std::string_view cutAtCtrlZ(std::string_view content)
{
    const auto ctrlZ = content.find('\x1A');
    return ctrlZ == std::string_view::npos ? content : content.substr(0, ctrlZ);
}

// The lines by the rules: the runs between line ends, a line end being CR
// or CR LF; the end of the file ends the last line only if it is not empty.
void splitByRules(std::string_view content, std::vector<std::string_view>& lines)
{
    lines.clear();
    std::size_t pos = 0;
    while (pos < content.size()) {
        const auto cr = content.find('\r', pos);
        if (cr == std::string_view::npos) {
            lines.push_back(content.substr(pos));
            break;
        }
        lines.push_back(content.substr(pos, cr - pos));
        pos = cr + 1;
        if (pos < content.size() && content[pos] == '\n')
            ++pos;
    }
}

// The same lines seen another way: joined with CR they give the content
// with every CR LF taken as one CR, less one final CR.
std::string joinByRules(std::string_view content)
{
    std::string join;
    join.reserve(content.size());
    std::size_t pos = 0;
    while (pos < content.size()) {
        const auto crlf = content.find("\r\n", pos);
        const auto stop = crlf == std::string_view::npos ? content.size() : crlf;
        join.append(content.substr(pos, stop - pos));
        if (crlf == std::string_view::npos)
            break;
        join.push_back('\r');
        pos = crlf + 2;
    }
    if (!join.empty() && join.back() == '\r')
        join.pop_back();
    return join;
}

// kBlock - 1 'x' bytes and a CR.
const std::string& fillerBytes()
{
    static const std::string bytes = std::string(kBlock - 1, 'x') + '\r';
    return bytes;
}

// Holds the reader's lines, as they come, against the expected ones: a
// first line of fillerLine 'x' bytes when there is a filler, then `lines`.
class LineMatcher
{
public:
    LineMatcher(std::size_t fillerLine, bool hasFiller, const std::vector<std::string_view>& lines)
        : m_fillerLine(fillerLine)
        , m_hasFiller(hasFiller)
        , m_lines(lines)
    {
    }

    void next(std::string_view line)
    {
        FUZZ_CHECK(line.find('\r') == std::string_view::npos);
        FUZZ_CHECK(line.find('\x1A') == std::string_view::npos);
        if (m_hasFiller && m_index == 0) {
            FUZZ_CHECK(line.size() == m_fillerLine);
            FUZZ_CHECK(std::memcmp(line.data(), fillerBytes().data(), line.size()) == 0);
        } else {
            const std::size_t i = m_index - (m_hasFiller ? 1 : 0);
            FUZZ_CHECK(i < m_lines.size());
            FUZZ_CHECK(line == m_lines[i]);
        }
        ++m_index;
    }

    void finish() const { FUZZ_CHECK(m_index == m_lines.size() + (m_hasFiller ? 1 : 0)); }

private:
    std::size_t m_fillerLine;
    bool m_hasFiller;
    const std::vector<std::string_view>& m_lines;
    std::size_t m_index = 0;
};

// Splits the chunks the way a scanner does: a line starts at a chunk start
// and after every CR, skipping one LF right after it.
void matchChunks(const std::string& path, LineMatcher& matcher)
{
    TextFileReader reader(path);
    for (;;) {
        const std::string_view chunk = reader.readChunk();
        if (chunk.empty())
            break;
        std::size_t pos = 0;
        while (pos < chunk.size()) {
            const auto cr = chunk.find('\r', pos);
            const auto stop = cr == std::string_view::npos ? chunk.size() : cr;
            matcher.next(chunk.substr(pos, stop - pos));
            pos = stop + 1;
            if (cr != std::string_view::npos && pos < chunk.size() && chunk[pos] == '\n')
                ++pos;
        }
        // Only the last chunk may end inside a line.
        const bool endsLine
            = chunk.back() == '\r'
              || (chunk.size() >= 2 && chunk.back() == '\n' && chunk[chunk.size() - 2] == '\r');
        if (!endsLine)
            FUZZ_CHECK(reader.eof());
    }
    FUZZ_CHECK(reader.eof());
    matcher.finish();
}

// The file is the input alone (filler empty) or a filler line of 'x' bytes
// ended by CR, then the input.
void checkFile(MemFile& file, std::string_view filler, std::string_view input)
{
    file.set(filler, input);
    const bool hasFiller = !filler.empty();

    // What follows the filler's CR: an LF right after it belongs to that CR.
    std::string_view rest = cutAtCtrlZ(input);
    if (hasFiller && !rest.empty() && rest.front() == '\n')
        rest.remove_prefix(1);
    static std::vector<std::string_view> expected;
    splitByRules(rest, expected);

    {
        LineMatcher matcher(filler.size() - (hasFiller ? 1 : 0), hasFiller, expected);
        TextFileReader reader(file.path);
        std::string join;
        bool first = true;
        while (!reader.eof()) {
            const std::string_view line = reader.readLine();
            matcher.next(line);
            if (!hasFiller) {
                if (!first)
                    join.push_back('\r');
                join.append(line);
                first = false;
            }
        }
        matcher.finish();
        if (!hasFiller)
            FUZZ_CHECK(join == joinByRules(rest));
    }

    LineMatcher chunkMatcher(filler.size() - (hasFiller ? 1 : 0), hasFiller, expected);
    matchChunks(file.path, chunkMatcher);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemFile plainFile;
    static MemFile fillerFile;
    const std::string_view input = fuzz::bytes(data, size);
    checkFile(plainFile, {}, input);

    // A few inputs again behind a filler line that puts the first block
    // boundary inside them: either right after their first CR (so the LF
    // that may follow comes only with the next block) or where the hash
    // says.
    if (size == 0 || size >= kBlock)
        return 0;
    const std::uint64_t h = fuzz::hashOf(input);
    std::size_t inside;
    switch (h % 64) {
    case 0: {
        const auto cr = input.find('\r');
        if (cr == std::string_view::npos)
            return 0;
        inside = cr + 1;
        break;
    }
    case 1:
        inside = fuzz::draw(h, 0) % (size + 1);
        break;
    default:
        return 0;
    }
    // The filler's last byte is its CR.
    const std::string_view filler = std::string_view(fillerBytes()).substr(inside);
    checkFile(fillerFile, filler, input);
    return 0;
}
