#include "core/KaoLookup.h"

#include "core/CommonUtil.h"
#include "core/TextFileReader.h"

#include <cstring>
#include <string_view>

namespace {

// A reading can be searched for as "reading TAB" at a line start only when
// every line that yields it starts that way.
bool canSearchDirectly(const std::string& fepKind, const std::string& yomi)
{
    if (fepKind != "IME" && fepKind != "WXG")
        return false;
    if (yomi.empty() || yomi.front() == '\n' || yomi.front() == ';')
        return false;
    return yomi.find_first_of(std::string_view("\t\r\x1A", 3)) == std::string::npos;
}

bool startsLine(std::string_view chunk, std::size_t at)
{
    if (at == 0 || chunk[at - 1] == '\r')
        return true;
    return chunk[at - 1] == '\n' && at >= 2 && chunk[at - 2] == '\r';
}

void addIfWanted(const std::string& fepKind, std::string_view line, const std::string& yomi,
                 std::string& lineYomi, std::string& kao,
                 const std::function<void(const std::string&)>& addKao)
{
    bool kaoWritten = false;
    if (ParseKaoLineView(fepKind, line, lineYomi, kao, &kaoWritten) == OtherLine && kaoWritten
        && lineYomi == yomi)
        addKao(kao);
}

} // namespace

void FindKaoList(const std::string& kaoFile, const std::string& fepKind, const std::string& yomi,
                 const std::function<void(const std::string&)>& addKao)
{
    TextFileReader reader(kaoFile);
    std::string lineYomi;
    std::string kao;

    if (!canSearchDirectly(fepKind, yomi)) {
        while (!reader.eof())
            addIfWanted(fepKind, reader.readLine(), yomi, lineYomi, kao, addKao);
        return;
    }

    const std::string needle = yomi + '\t';
    for (std::string_view chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk()) {
        std::size_t from = 0;
        while (from < chunk.size()) {
            const void* hit = ::memmem(chunk.data() + from, chunk.size() - from, needle.data(),
                                       needle.size());
            if (!hit)
                break;
            const std::size_t at = static_cast<const char*>(hit) - chunk.data();
            const void* cr = std::memchr(chunk.data() + at, '\r', chunk.size() - at);
            const std::size_t stop = cr ? static_cast<const char*>(cr) - chunk.data() : chunk.size();
            if (startsLine(chunk, at))
                addIfWanted(fepKind, chunk.substr(at, stop - at), yomi, lineYomi, kao, addKao);
            from = stop; // no other line starts before the line end
        }
    }
}
