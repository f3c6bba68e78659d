#include "core/bunrui/UnfiledYomi.h"

#include "core/ini/ViewSet.h"
#include "core/kaofile/FaceFormat.h"
#include "core/kaofile/MozcFileReader.h"
#include "core/kaofile/TextFileReader.h"
#include "core/text/Cp932.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr std::size_t kArenaBlock = 1 << 16;
// Small: the count runs at every load of the lists, mostly on small files.
constexpr std::size_t kExpectedReadings = 64;
// A reading and its faces take a few lines of some 30 bytes each.
constexpr std::size_t kBytesPerReading = 128;

} // namespace

bool UnfiledYomi::FitsAsKey(std::string_view yomi)
{
    return yomi.find_first_of("=\r\n") == std::string_view::npos
           && (yomi.empty() || (yomi.front() != '[' && yomi.front() != ';'));
}

UnfiledYomi::UnfiledYomi(const std::string& kaoFile, FaceFormat format,
                         const std::vector<std::string_view>& held)
{
    if (kaoFile.empty())
        return;
    struct stat st {};
    const std::size_t size = ::stat(kaoFile.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    // Growing a set of a hundred thousand readings costs more than the
    // file's own read: the size tells about how many to expect. Held keys
    // go in first, so that one look-up per reading tells a held one, one
    // met before and a new one apart.
    ViewSet keys(held.size() + std::max(size / kBytesPerReading, kExpectedReadings));
    for (const std::string_view key : held)
        keys.insert(key);
    switch (format) {
    case FaceFormat::Ime:
    case FaceFormat::Wxg:
        scanShiftJis(kaoFile, keys);
        break;
    case FaceFormat::Mozc:
        scanMozc(kaoFile, keys);
        break;
    case FaceFormat::Unknown:
        break;
    }
}

std::string_view UnfiledYomi::stage(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    if (bytes.size() > m_arenaLeft) {
        const std::size_t size = std::max(kArenaBlock, bytes.size());
        m_arena.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_arenaTop = m_arena.back().get();
        m_arenaLeft = size;
    }
    std::memcpy(m_arenaTop, bytes.data(), bytes.size());
    return {m_arenaTop, bytes.size()};
}

void UnfiledYomi::commit(std::string_view staged)
{
    m_arenaTop += staged.size();
    m_arenaLeft -= staged.size();
}

void UnfiledYomi::take(std::string_view key, ViewSet& keys)
{
    const std::string_view staged = stage(key);
    if (!keys.insert(staged))
        return;
    commit(staged);
    (FitsAsKey(staged) ? m_readings : m_unfit).push_back(staged);
}

// Every line but an empty one or a ";" comment is an entry, its reading the
// bytes before the first TAB (none without a TAB), as ParseKaoLineView
// splits it. Lines end at CR, and an LF right after it is skipped; the run
// holds whole lines, but for the file's last.
void UnfiledYomi::scanLines(std::string_view run, std::string& last, ViewSet& keys)
{
    const char* at = run.data();
    const char* const end = at + run.size();
    while (at < end) {
        const auto* cr = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at)));
        const char* const stop = cr ? cr : end;
        const char* next = cr ? cr + 1 : end;
        if (next < end && *next == '\n')
            ++next;
        if (stop > at && *at != ';') {
            const auto length = static_cast<std::size_t>(stop - at);
            const auto* tab = static_cast<const char*>(std::memchr(at, '\t', length));
            const std::string_view yomi(at, tab ? static_cast<std::size_t>(tab - at) : 0);
            // Entries of a reading mostly stand together: a repeat costs a
            // compare.
            if (yomi != last) {
                take(yomi, keys);
                last.assign(yomi);
            }
        }
        at = next;
    }
}

void UnfiledYomi::scanShiftJis(const std::string& kaoFile, ViewSet& keys)
{
    TextFileReader reader(kaoFile);
    // Starting from the empty reading leaves out the lines without TAB at
    // the top (the header lines of an export), as MakeBunruiFile does.
    std::string last;
    for (std::string_view chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk())
        scanLines(chunk, last, keys);
}

// The entries ParseKaoLineView takes from a "Mozc" file: a line not starting
// with "#" or "!", with a reading before its first TAB and a face after it.
void UnfiledYomi::scanMozc(const std::string& kaoFile, ViewSet& keys)
{
    MozcFileReader reader(kaoFile);
    // Converting costs more than reading a line: each text is converted once.
    ViewSet texts(kExpectedReadings);
    std::string last; // never an entry's: a reading is never empty
    std::string key;
    while (!reader.eof()) {
        const std::string_view line = reader.readLine();
        if (line.empty() || line.front() == '#' || line.front() == '!')
            continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0 || tab + 1 == line.size() || line[tab + 1] == '\t')
            continue;
        const std::string_view text = line.substr(0, tab);
        if (text == last)
            continue;
        last.assign(text);
        const std::string_view staged = stage(text);
        if (!texts.insert(staged))
            continue;
        commit(staged);
        if (Utf8ToCp932Mapped(text, key))
            take(key, keys);
        else
            m_unconvertible.push_back(staged);
    }
}
