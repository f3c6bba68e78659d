#include "core/KaoEntries.h"

#include "core/CommonUtil.h"
#include "core/TextFileReader.h"

#include <cstring>

namespace {

// ParseKaoLineView looks only at a bounded part of a long line; lines up to
// this long are split here the same way without its copies, the rest by it.
constexpr std::size_t kShortLine = 128;

void parsedEntry(std::string_view fepKind, std::string_view line, std::string& yomi, std::string& kao,
                 KaoEntrySink& sink)
{
    bool kaoWritten = false;
    if (ParseKaoLineView(fepKind, line, yomi, kao, &kaoWritten) == OtherLine && kaoWritten)
        sink.entry(yomi, kao);
}

// "IME": reading TAB face TAB comment. A line without a TAB is an entry of
// the empty reading with the empty face, as is a face without its TAB.
void imeChunk(std::string_view chunk, std::string& yomi, std::string& kao, KaoEntrySink& sink)
{
    const char* line = chunk.data();
    const char* const end = line + chunk.size();
    while (line < end) {
        const auto* cr
            = static_cast<const char*>(std::memchr(line, '\r', static_cast<std::size_t>(end - line)));
        const char* const lineEnd = cr ? cr : end;
        const auto length = static_cast<std::size_t>(lineEnd - line);
        if (length > kShortLine) {
            parsedEntry("IME", std::string_view(line, length), yomi, kao, sink);
        } else if (length > 0 && *line != ';') {
            std::string_view reading;
            std::string_view face;
            if (const auto* tab = static_cast<const char*>(std::memchr(line, '\t', length))) {
                reading = std::string_view(line, static_cast<std::size_t>(tab - line));
                const char* const faceStart = tab + 1;
                const auto* faceEnd = static_cast<const char*>(
                    std::memchr(faceStart, '\t', static_cast<std::size_t>(lineEnd - faceStart)));
                if (faceEnd)
                    face = std::string_view(faceStart, static_cast<std::size_t>(faceEnd - faceStart));
            }
            sink.entry(reading, face);
        }
        if (!cr)
            break;
        line = cr + 1;
        if (line < end && *line == '\n')
            ++line;
    }
}

} // namespace

void ForEachKaoEntry(const std::string& kaoFile, const std::string& fepKind, KaoEntrySink& sink)
{
    TextFileReader reader(kaoFile);
    std::string yomi;
    std::string kao;
    if (fepKind == "IME") {
        for (std::string_view chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk())
            imeChunk(chunk, yomi, kao, sink);
        return;
    }
    // The "Mozc" format comes with its own reader, which the line rules of
    // its UTF-8 files need; until then it takes the path of the others.
    while (!reader.eof())
        parsedEntry(fepKind, reader.readLine(), yomi, kao, sink);
}
