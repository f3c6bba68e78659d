/*
 * Edits INI text while leaving the bytes it does not change as they were. The text is cut into
 * runs, one before the first header and one per header, whose parts are views into m_text or into
 * storage the document owns. New keys wait in a run's pending text, so that adding many does not
 * rewrite the body each time; materialize merges them before a body is searched or rewritten.
 * m_runsByName finds the runs of a section, which may occur more than once, and m_keyIndexes
 * caches the keys of sections written to. text() joins the runs again.
 */
#include "core/ini/IniDocument.h"

#include "core/ini/IniSyntax.h"
#include "core/ini/ViewSet.h"

#include <cstdint>
#include <cstring>

using namespace IniSyntax;

namespace {

constexpr std::size_t kArenaBlock = 1 << 16;
// 1024 words of 64 bits give 65,536 bits in 8 KiB.
constexpr std::size_t kBitmapWords = 1024;

// Calls visit(key, hash, lineStart, nextLine) for each key line of a body,
// in one pass over each line: its end, its "=" and the hash of the key
// before it.
template<typename Visit>
void forEachKeyLine(std::string_view body, Visit&& visit)
{
    for (std::size_t pos = 0; pos < body.size();) {
        const std::size_t start = pos;
        std::size_t equals = std::string_view::npos;
        std::uint32_t hash = ViewSet::HashStart;
        for (; pos < body.size() && !isLineBreak(body[pos]); ++pos) {
            // Past the first "=" only the line end matters, so "a=b=c" has the key "a" and the
            // hash of "a".
            if (equals != std::string_view::npos)
                continue;
            if (body[pos] == '=')
                equals = pos;
            else
                hash = ViewSet::hashStep(hash, body[pos]);
        }
        // CR LF counts as one line end; a lone CR or LF ends a line too.
        if (pos < body.size())
            pos += (body[pos] == '\r' && pos + 1 < body.size() && body[pos + 1] == '\n') ? 2 : 1;
        // Lines without "=" and lines starting with ";" are not visited. A line starting with "="
        // is, with an empty key.
        if (equals != std::string_view::npos && body[start] != ';')
            visit(body.substr(start, equals - start), hash, start, pos);
    }
}

// "key=" exactly: the key up to the first "=" and nothing after it.
bool emptyValue(std::string_view text, std::string_view key)
{
    // Comparing sizes is enough because key was taken from this same text.
    return text.size() == key.size() + 1;
}

} // namespace

// The views are cut from m_text, so it must not change while the runs are in use. "x=1", "[A]",
// "k=2" on three lines give a run without a header holding the first line, then a run A holding
// the last.
IniDocument::IniDocument(std::string_view text)
    : m_text(text)
{
    const std::string_view data = m_text;
    m_runs.emplace_back();
    std::size_t bodyStart = 0;
    forEachHeader(data, [&](std::size_t at, std::size_t stop, std::string_view name) {
        // A body's end is known only when the next header turns up, so each header closes the run
        // before it. The last run is closed after the loop.
        m_runs.back().body = data.substr(bodyStart, at - bodyStart);
        Run run;
        run.isSection = true;
        run.name = name;
        run.header = data.substr(at, stop - at);
        bodyStart = afterLineEnd(data, stop);
        run.headerEnd = data.substr(stop, bodyStart - stop);
        // Taken before the push, so the size is the new run's index. Indexes stay right as m_runs
        // grows, and erased runs keep their place.
        m_runsByName[name].push_back(m_runs.size());
        m_runs.push_back(run);
    });
    m_runs.back().body = data.substr(bodyStart);
}

// Copies bytes into storage the document owns and returns a view of the copy. Anything over 16 KiB
// gets a string of its own, so changing to a new block leaves less than 16 KiB of the old one
// unused.
std::string_view IniDocument::keep(std::string_view bytes)
{
    if (bytes.size() > kArenaBlock / 4) {
        m_owned.push_back(std::make_unique<std::string>(bytes));
        return *m_owned.back();
    }
    if (bytes.size() > m_arenaLeft) {
        m_arena.push_back(std::make_unique<char[]>(kArenaBlock));
        m_arenaLeft = kArenaBlock;
    }
    // Blocks fill from the front: with 65,436 of 65,536 bytes left, the next copy goes to offset
    // 100.
    char* at = m_arena.back().get() + (kArenaBlock - m_arenaLeft);
    std::memcpy(at, bytes.data(), bytes.size());
    m_arenaLeft -= bytes.size();
    return {at, bytes.size()};
}

// The former body stays in m_owned or m_text, so views handed out earlier, such as cached keys,
// still point at live bytes. Holding each string by pointer keeps its bytes in place when m_owned
// grows.
void IniDocument::setBody(Run& run, std::string body)
{
    m_owned.push_back(std::make_unique<std::string>(std::move(body)));
    run.body = *m_owned.back();
}

void IniDocument::materialize(Run& run)
{
    // Also guards the substr calls below: without pending text insertAt may still be npos, and
    // substr would throw.
    if (run.pending.empty())
        return;
    std::string body;
    body.reserve(run.body.size() + run.pending.size());
    body.append(run.body.substr(0, run.insertAt)).append(run.pending).append(run.body.substr(run.insertAt));
    // Moves past the merged keys so that later ones follow them: 6 pending bytes at offset 4 leave
    // insertAt at 10.
    run.insertAt += run.pending.size();
    run.pending.clear();
    setBody(run, std::move(body));
}

void IniDocument::findInsertPoint(Run& run)
{
    // npos means not known. A known point stays good, since materialize moves it along and the
    // functions that rewrite lines set it back to npos.
    if (run.insertAt != std::string_view::npos)
        return;
    // Back from the end of the body to its last key line: a new key goes
    // after it, before trailing blank and comment lines.
    const std::string_view body = run.body;
    std::size_t end = body.size();
    // end is the offset just after the line being looked at, line end included. In a body of
    // "a=1", a blank line and "; c", each ended by LF, end goes from 9 to 5 to 4, where "a=1" is
    // found and insertAt becomes 4.
    while (end > 0) {
        std::size_t textEnd = end;
        if (isLineBreak(body[textEnd - 1])) {
            --textEnd;
            if (body[textEnd] == '\n' && textEnd > 0 && body[textEnd - 1] == '\r')
                --textEnd;
        }
        std::size_t textStart = textEnd;
        while (textStart > 0 && !isLineBreak(body[textStart - 1]))
            --textStart;
        std::string_view key;
        if (keyOf(body.substr(textStart, textEnd - textStart), key)) {
            if (textEnd == end) // the file's last line, without a line end
                setBody(run, std::string(body).append(kLineEnd));
            // After setBody the local body and end still describe the old text, so the point comes
            // from the new body's size.
            run.insertAt = textEnd == end ? run.body.size() : end;
            return;
        }
        end = textStart;
    }
    // No key line at all: new keys go right after the header, which needs a line end or the first
    // key would join its line.
    if (run.headerEnd.empty())
        run.headerEnd = kLineEnd;
    run.insertAt = 0;
}

// Expects that no live run has this name. The reference it returns points into m_runs, so use it
// before another section is added.
IniDocument::Run& IniDocument::appendSection(std::string_view section)
{
    // A blank line ends the text before a new section; the text's last line
    // gets a line end first.
    Run* last = nullptr;
    for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it) {
        if (!it->erased) {
            last = &*it;
            break;
        }
    }
    if (last) {
        // Merged first, so that the tests below see the run's real last line.
        materialize(*last);
        // With nothing in front of it, the new section starts the text without a blank line.
        const bool empty = !last->isSection && last->body.empty();
        if (!empty) {
            std::string body(last->body);
            // An unfinished last line gets its end here; for an empty body that line is the
            // header, so the end goes into headerEnd. The append that follows makes the blank
            // line.
            if (!body.empty() && !isLineBreak(body.back()))
                body.append(kLineEnd);
            else if (body.empty() && last->headerEnd.empty())
                last->headerEnd = kLineEnd;
            body.append(kLineEnd);
            // insertAt needs no reset, since text was added only at the end of the body.
            setBody(*last, std::move(body));
        }
    }
    Run run;
    run.isSection = true;
    std::string header;
    header.reserve(section.size() + 2);
    header.append("[").append(section).append("]");
    run.header = keep(header);
    // A view of the kept header, so the name does not depend on the caller's bytes.
    run.name = run.header.substr(1, section.size());
    run.headerEnd = kLineEnd;
    run.insertAt = 0;
    m_runsByName[run.name].push_back(m_runs.size());
    m_runs.push_back(std::move(run));
    return m_runs.back();
}

// Maps each key of a section to whether all its lines are already "key=". Built on first use and
// then kept in step by WriteKey and DeleteKeys; WriteKeys and EraseSection drop it instead.
IniDocument::KeyIndex& IniDocument::keyIndex(std::string_view section)
{
    const auto found = m_keyIndexes.find(section);
    if (found != m_keyIndexes.end())
        return found->second;
    KeyIndex index;
    const auto runs = m_runsByName.find(section);
    if (runs != m_runsByName.end()) {
        for (const std::size_t i : runs->second) {
            // Keys in pending would move as it grows.
            materialize(m_runs[i]);
            forEachLine(m_runs[i].body, [&](const Line& line) {
                std::string_view key;
                if (!keyOf(line.text, key))
                    return;
                const auto [at, added] = index.try_emplace(key, true);
                // One line with a value is enough to clear the flag: "k=" followed by "k=5" gives
                // false.
                at->second = at->second && emptyValue(line.text, key);
            });
        }
    }
    // The cache stores a view as its key, so it takes a name the document owns, or a kept copy
    // when the section does not exist yet.
    const std::string_view name
        = runs != m_runsByName.end() ? m_runs[runs->second.front()].name : keep(section);
    return m_keyIndexes.emplace(name, std::move(index)).first->second;
}

// The keys are views into the bodies, not copies. They outlive later edits because setBody keeps
// the old text, but not the document.
std::vector<std::string_view> IniDocument::ReadSection(std::string_view section)
{
    std::vector<std::string_view> keys;
    const auto runs = m_runsByName.find(section);
    if (runs == m_runsByName.end())
        return keys;
    std::size_t bytes = 0;
    for (const std::size_t i : runs->second) {
        // Views into pending would move as it grows.
        materialize(m_runs[i]);
        bytes += m_runs[i].body.size();
    }
    ViewSet seen(bytes / 16);
    for (const std::size_t i : runs->second) {
        forEachKeyLine(m_runs[i].body,
                       [&](std::string_view key, std::uint32_t hash, std::size_t, std::size_t) {
                           seen.insert(key, hash);
                       });
    }
    return seen.takeKeys();
}

// Leaves the key in the section with an empty value. One that is already empty changes nothing,
// one with a value is rewritten in each run of that name, and a missing one is queued in the
// section's last run, or in a new section.
void IniDocument::WriteKey(std::string_view section, std::string_view ident)
{
    KeyIndex& index = keyIndex(section);
    const auto found = index.find(ident);
    if (found != index.end()) {
        if (found->second)
            return;
        // The key has a value somewhere: every line of it becomes "key=".
        const std::string wanted = std::string(ident) + "=";
        for (const std::size_t i : m_runsByName[section]) {
            Run& run = m_runs[i];
            materialize(run);
            std::string body;
            forEachLine(run.body, [&](const Line& line) {
                std::string_view key;
                const bool replace = keyOf(line.text, key) && key == ident;
                body.append(replace ? std::string_view(wanted) : line.text).append(line.end);
            });
            setBody(run, std::move(body));
            // Shortened lines shift the offsets, so the insert point has to be looked for again.
            run.insertAt = std::string_view::npos;
        }
        found->second = true;
        return;
    }

    const auto runs = m_runsByName.find(section);
    Run& run = runs != m_runsByName.end() ? m_runs[runs->second.back()] : appendSection(section);
    // Must precede the append, as pending text has no meaning without a known insertAt.
    findInsertPoint(run);
    run.pending.append(ident).append("=").append(kLineEnd);
    // The index gets a kept copy, because pending may move as it grows and ident belongs to the
    // caller.
    index.emplace(keep(ident), true);
}

void IniDocument::WriteKeys(std::string_view section, const std::vector<std::string_view>& idents)
{
    if (idents.empty())
        return;
    KeyIndex& index = keyIndex(section);
    std::vector<std::string_view> fresh;
    fresh.reserve(idents.size());
    // Keys already present go through WriteKey one by one; the new ones are gathered so that
    // pending is enlarged once for all of them.
    for (const std::string_view ident : idents) {
        if (index.count(ident))
            WriteKey(section, ident);
        else
            fresh.push_back(ident);
    }
    if (fresh.empty())
        return;
    const auto runs = m_runsByName.find(section);
    Run& run = runs != m_runsByName.end() ? m_runs[runs->second.back()] : appendSection(section);
    findInsertPoint(run);
    std::size_t bytes = run.pending.size();
    for (const std::string_view ident : fresh)
        bytes += ident.size() + 1 + kLineEnd.size();
    run.pending.reserve(bytes);
    for (const std::string_view ident : fresh)
        run.pending.append(ident).append("=").append(kLineEnd);
    // Built again from the text when it is next needed.
    m_keyIndexes.erase(section);
}

// Drops each line whose key is in idents, from all runs of the section, and returns the idents
// that were found. These are the caller's own views, valid as long as the caller's bytes.
std::unordered_set<std::string_view>
IniDocument::DeleteKeys(std::string_view section, const std::unordered_set<std::string_view>& idents)
{
    std::unordered_set<std::string_view> removed;
    const auto runs = m_runsByName.find(section);
    if (runs == m_runsByName.end() || idents.empty())
        return removed;
    // A few readings out of a section of a hundred thousand: a bitmap of
    // the keys' hashes, small enough to stay in the cache, turns away nearly
    // every other line before the set is asked.
    std::vector<std::uint64_t> bitmap(kBitmapWords);
    for (const std::string_view key : idents) {
        // Must give the same hash as the steps in forEachKeyLine, or lines to delete would be
        // passed over. A hash of 70,000 gives bit 4,464, which is bit 48 of word 69.
        const std::uint32_t bit = ViewSet::hash(key) % (kBitmapWords * 64);
        bitmap[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    for (const std::size_t i : runs->second) {
        Run& run = m_runs[i];
        materialize(run);
        const std::string_view body = run.body;
        std::string kept;
        bool dropped = false;
        std::size_t keptUpTo = 0;
        forEachKeyLine(body,
                       [&](std::string_view key, std::uint32_t hash, std::size_t start, std::size_t next) {
                           const std::uint32_t bit = hash % (kBitmapWords * 64);
                           if (!(bitmap[bit / 64] & (std::uint64_t{1} << (bit % 64))))
                               return;
                           // Different keys can share a bit, so the set has the last word.
                           const auto hit = idents.find(key);
                           if (hit == idents.end())
                               return;
                           if (!dropped)
                               kept.reserve(body.size());
                           // Copies the stretch between the last dropped line and this one.
                           // Dropping bytes 4 to 8 of 12 copies 0 to 4 here, and the append after
                           // the loop adds 8 to 12.
                           kept.append(body.substr(keptUpTo, start - keptUpTo));
                           keptUpTo = next;
                           dropped = true;
                           removed.insert(*hit);
                       });
        // A run without a hit keeps its body and its insert point.
        if (!dropped)
            continue;
        kept.append(body.substr(keptUpTo));
        setBody(run, std::move(kept));
        run.insertAt = std::string_view::npos;
    }
    const auto index = m_keyIndexes.find(section);
    if (index != m_keyIndexes.end()) {
        // The removed keys are gone from every run of the section, so taking them out keeps the
        // cached index true without a rebuild.
        for (const std::string_view key : removed)
            index->second.erase(key);
    }
    return removed;
}

void IniDocument::EraseSection(std::string_view section)
{
    const auto runs = m_runsByName.find(section);
    if (runs == m_runsByName.end())
        return;
    // Runs are marked, not removed, as that would shift the indexes held for other sections. With
    // the name forgotten below, a later write to it starts a new section at the end.
    for (const std::size_t i : runs->second)
        m_runs[i].erased = true;
    m_runsByName.erase(runs);
    m_keyIndexes.erase(section);
}

// Being const, it cannot call materialize, so it splices pending text in while copying and leaves
// the runs as they are.
std::string IniDocument::text() const
{
    std::size_t size = 0;
    for (const Run& run : m_runs) {
        if (!run.erased)
            size += run.header.size() + run.headerEnd.size() + run.body.size() + run.pending.size();
    }
    std::string out;
    out.reserve(size);
    for (const Run& run : m_runs) {
        if (run.erased)
            continue;
        out.append(run.header).append(run.headerEnd);
        // Not just a shortcut: insertAt may be npos here, and the substr calls below would throw.
        if (run.pending.empty()) {
            out.append(run.body);
            continue;
        }
        out.append(run.body.substr(0, run.insertAt))
            .append(run.pending)
            .append(run.body.substr(run.insertAt));
    }
    return out;
}
