/*
 * Loads a face file into flat byte buffers addressed by 32-bit offsets, then answers queries over
 * it in memory. Construction runs in a fixed order: Builder stores the entries and links those of
 * one reading into a chain, the distinct readings are folded into one buffer, and then the
 * categories and the collator are set up. Find scans the folded readings first and turns to the
 * faces only while the limit leaves room. Both kinds of match go through appendSorted, which
 * orders them by reading and has found() build the results.
 */
#include "core/KaoFinder.h"

#include "core/CommonUtil.h"
#include "core/Cp932.h"
#include "core/Cp932Table.h"
#include "core/FileUpdate.h"
#include "core/IniDocument.h"
#include "core/KaoEntries.h"
#include "core/NikoribaError.h"
#include "core/SearchFold.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace {

// Ends a chain of entries and marks a reading without one; checkedSize keeps real indexes and
// offsets below it.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr char kEndOfFolded = '\xFF';

// What the sort of one query knows of a reading.
struct SortEntry {
    std::uint32_t reading;
    // An offset, not a pointer, since the buffer of keys may move while it grows.
    std::uint32_t keyAt;
};

// Takes at most 8 bytes. Those not given stay 0, so "a" and "a" followed by a 0 byte load alike;
// hashBytes tells them apart by the size it starts from.
std::uint64_t load(const char* bytes, std::size_t count)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, count);
    return word;
}

// Eight bytes at a time: a byte-wise hash would cost more than the rest of
// taking a new reading.
std::uint32_t hashBytes(std::string_view bytes)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    std::uint64_t hash = bytes.size() * kMultiplier;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        hash = (hash ^ load(bytes.data() + at, 8)) * kMultiplier;
        hash ^= hash >> 29;
    }
    if (at < bytes.size()) {
        hash = (hash ^ load(bytes.data() + at, bytes.size() - at)) * kMultiplier;
        hash ^= hash >> 29;
    }
    // Multiplying carries differences towards the high bits, so the upper half is the better mixed
    // one.
    return static_cast<std::uint32_t>(hash >> 32);
}

// Narrows a count or offset to 32 bits. 4294967294 still passes; 4294967295 is kNone and throws,
// so no index is ever mistaken for the end mark.
std::uint32_t checkedSize(std::size_t size)
{
    if (size >= kNone)
        throw NikoribaError("顔文字ファイルが大きすぎて検索できません");
    return static_cast<std::uint32_t>(size);
}

bool contains(std::string_view text, std::string_view part)
{
    return ::memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

std::u16string utf16Of(std::string_view utf8)
{
    // UTF-16 never needs more units than UTF-8 has bytes (a three-byte kana takes one, a four-byte
    // character two), so the conversion cannot run out of room.
    std::u16string units(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(),
                         static_cast<int32_t>(units.size()),
                         &length,
                         utf8.data(),
                         static_cast<int32_t>(utf8.size()),
                         0xFFFD,
                         nullptr,
                         &error);
    units.resize(U_SUCCESS(error) ? static_cast<std::size_t>(length) : 0);
    return units;
}

// The list falls back to Japanese for a bare C locale.
std::string collationLocale(const std::string& localeName)
{
    if (localeName.empty() || localeName == "C" || localeName == "POSIX" || localeName.starts_with("C."))
        return "ja_JP";
    return localeName;
}

} // namespace

void KaoFinder::CollatorCloser::operator()(UCollator* collator) const
{
    ucol_close(collator);
}

// Takes the entries as the file gives them. Readings are met again mostly
// on the next line, so that is tried before the table of readings.
class KaoFinder::Builder final : public KaoEntrySink
{
public:
    explicit Builder(KaoFinder& finder)
        : m_finder(finder)
        , m_slots(1 << 12, 0)
    {
        // With a leading 0, item i spans offset i to offset i + 1, the first and last items
        // included. Each offset array thus has one element more than it has items.
        m_finder.m_readingAt.push_back(0);
        m_finder.m_faceAt.push_back(0);
    }

    // Appends the face and hangs the entry at the end of its reading's chain. For readings A, B, A
    // the entries 0, 1, 2 give m_entryReading 0, 1, 0 and m_firstEntry 0, 1; m_nextEntry[0]
    // becomes 2 and the other two stay kNone. Chains therefore run in file order.
    void entry(std::string_view yomi, std::string_view kao) override
    {
        KaoFinder& f = m_finder;
        const std::uint32_t entry = checkedSize(f.m_entryReading.size());
        const std::uint32_t index
            = (m_lastReading != kNone && f.reading(m_lastReading) == yomi) ? m_lastReading : intern(yomi);
        f.m_faces.append(kao);
        f.m_faceAt.push_back(checkedSize(f.m_faces.size()));
        f.m_entryReading.push_back(index);
        f.m_nextEntry.push_back(kNone);
        if (m_lastEntry[index] == kNone)
            f.m_firstEntry[index] = entry;
        else
            f.m_nextEntry[m_lastEntry[index]] = entry;
        m_lastEntry[index] = entry;
        m_lastReading = index;
    }

private:
    // Returns the index of the reading, adding it when it is new. Looks from the hash's slot
    // onwards until the reading or a free slot turns up; the free slot is where a new one goes.
    std::uint32_t intern(std::string_view yomi)
    {
        KaoFinder& f = m_finder;
        const std::uint32_t hash = hashBytes(yomi);
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = hash & mask;
        for (;; at = (at + 1) & mask) {
            const std::uint64_t slot = m_slots[at];
            if (slot == 0)
                break;
            // The upper half of a slot is the full hash, so the bytes are compared only where all
            // 32 bits agree.
            if (slot >> 32 == hash) {
                const auto index = static_cast<std::uint32_t>(slot) - 1;
                if (f.reading(index) == yomi)
                    return index;
            }
        }
        const std::uint32_t index = checkedSize(f.m_readingAt.size() - 1);
        f.m_readings.append(yomi);
        f.m_readingAt.push_back(checkedSize(f.m_readings.size()));
        f.m_firstEntry.push_back(kNone);
        m_lastEntry.push_back(kNone);
        // Storing index + 1 keeps the slot of reading 0 from looking free even if its hash is 0.
        m_slots[at] = std::uint64_t{hash} << 32 | (index + 1);
        // At most half the slots stay filled, which keeps the probing short and leaves free slots
        // to end it. With 4096 slots, the 2049th reading doubles the table.
        if ((index + 1) * 2 > m_slots.size())
            grow();
        return index;
    }

    // Doubles the table, keeping its size a power of two as the masks require. The stored hashes
    // place the slots anew, and as the readings are distinct no bytes need comparing.
    void grow()
    {
        std::vector<std::uint64_t> old(m_slots.size() * 2, 0);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0)
                continue;
            std::size_t at = (slot >> 32) & mask;
            while (m_slots[at] != 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    KaoFinder& m_finder;
    // Hash and index + 1 of each reading; 0 is a free slot.
    std::vector<std::uint64_t> m_slots;
    // The newest entry of each reading, so that a chain is extended without walking it; needed
    // only while building.
    std::vector<std::uint32_t> m_lastEntry;
    std::uint32_t m_lastReading = kNone;
};

KaoFinder::KaoFinder(const std::string& kaoFile, const std::string& fepKind, const std::string& bunruiFile,
                     const std::string& localeName)
    : m_utf8(KaoIsUtf8(fepKind))
{
    {
        // The inner scope frees the table of readings before the folding takes its memory.
        Builder builder(*this);
        ForEachKaoEntry(kaoFile, fepKind, builder);
    }

    // Each distinct reading is folded once, by table where it can be.
    const Cp932Table& table = Cp932Table::instance();
    const std::size_t readingCount = m_firstEntry.size();
    // A two-byte kana of code page 932 takes three bytes in UTF-8, hence the half more, plus one
    // end mark per reading.
    m_folded.reserve(m_readings.size() * 3 / 2 + readingCount);
    m_foldedAt.reserve(readingCount + 1);
    m_foldedAt.push_back(0);
    for (std::uint32_t index = 0; index < readingCount; ++index) {
        const std::string_view bytes = reading(index);
        if (m_utf8)
            m_folded += FoldForSearch(bytes);
        else if (!table.fold(bytes, m_folded))
            m_folded += FoldForSearch(Cp932ToUtf8(bytes));
        m_folded.push_back(kEndOfFolded);
        // The offset lies behind the end mark, so even a reading that folds to nothing takes one
        // byte and the offsets strictly increase, which the lookup in Find builds on.
        m_foldedAt.push_back(checkedSize(m_folded.size()));
    }

    std::string text;
    // A category file that cannot be read is no error: nothing is filed then, and found() sets no
    // bunrui.
    if (ReadWholeFile(bunruiFile, text) == 0) {
        IniDocument document(text);
        for (const std::string_view name : document.ReadSection(BunruiListSection)) {
            const auto category = static_cast<std::uint32_t>(m_bunruis.size());
            m_bunruis.emplace_back(name);
            for (const std::string_view key : document.ReadSection(name))
                m_filedUnder.emplace(key, category);
        }
    }

    UErrorCode error = U_ZERO_ERROR;
    m_collator.reset(ucol_open(collationLocale(localeName).c_str(), &error));
    if (U_FAILURE(error))
        throw NikoribaError("読みの並べ方を用意できません");
    // As QCollator sets it for a list that ignores case.
    ucol_setAttribute(m_collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &error);
    // At this strength "a" and "A" tie while "か" and "が" differ; appendSorted settles ties by the
    // bytes.
    ucol_setAttribute(m_collator.get(), UCOL_STRENGTH, UCOL_SECONDARY, &error);
    ucol_setAttribute(m_collator.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &error);
    ucol_setAttribute(m_collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &error);
    // ICU calls do nothing once error holds a failure, so one check covers all four settings.
    if (U_FAILURE(error))
        throw NikoribaError("読みの並べ方を用意できません");
}

KaoFinder::~KaoFinder() = default;
KaoFinder::KaoFinder(KaoFinder&&) noexcept = default;
KaoFinder& KaoFinder::operator=(KaoFinder&&) noexcept = default;

// The view points into m_readings and is good only until that buffer grows or the finder goes
// away; Builder therefore keeps indexes instead of views.
std::string_view KaoFinder::reading(std::uint32_t index) const
{
    return std::string_view(m_readings)
        .substr(m_readingAt[index], m_readingAt[index + 1] - m_readingAt[index]);
}

std::string_view KaoFinder::face(std::uint32_t entry) const
{
    return std::string_view(m_faces).substr(m_faceAt[entry], m_faceAt[entry + 1] - m_faceAt[entry]);
}

// The face is handed on in the file's own encoding, while the reading is given both as UTF-8 text
// and as code page 932 bytes. Categories are looked up by the latter, so a UTF-8 reading that
// Utf8ToCp932Mapped turns down gets none.
FoundKao KaoFinder::found(std::uint32_t entry) const
{
    FoundKao kao;
    kao.kao = face(entry);
    const std::string_view bytes = reading(m_entryReading[entry]);
    bool filable = true;
    if (m_utf8) {
        kao.yomiText = bytes;
        filable = Utf8ToCp932Mapped(bytes, kao.yomi);
    } else {
        kao.yomiText = Cp932ToUtf8(bytes);
        kao.yomi = bytes;
    }
    if (filable) {
        const auto it = m_filedUnder.find(kao.yomi);
        if (it != m_filedUnder.end())
            kao.bunrui = m_bunruis[it->second];
    }
    return kao;
}

// Results come as readings equal to the query, starting with it, holding it, then faces holding
// it, each group sorted by reading. The limit counts faces, not readings. A query that folds to
// nothing finds nothing.
std::vector<FoundKao> KaoFinder::Find(std::string_view query, std::size_t limit) const
{
    std::vector<FoundKao> found;
    const std::string folded = FoldForSearch(query);
    if (folded.empty() || limit == 0)
        return found;

    // Equal, starting with, holding. The first place the folded query is
    // found in a reading tells which; no match runs past a reading's end,
    // as the 0xFF after it is in no UTF-8 text.
    std::vector<std::uint32_t> groups[3];
    const char* const start = m_folded.data();
    const char* const end = start + m_folded.size();
    for (const char* from = start; from < end;) {
        const auto* hit = static_cast<const char*>(
            ::memmem(from, static_cast<std::size_t>(end - from), folded.data(), folded.size()));
        if (!hit)
            break;
        const auto at = static_cast<std::uint32_t>(hit - start);
        // The first offset beyond the hit ends its reading. For the folded readings "ab" and "b"
        // the offsets are 0, 3, 5: "b" is hit at 1, inside reading 0 (group 2), then at 3, where
        // reading 1 starts and, with its end at 4, is equal (group 0).
        const auto next = std::upper_bound(m_foldedAt.begin(), m_foldedAt.end(), at);
        const auto index = static_cast<std::uint32_t>(next - m_foldedAt.begin() - 1);
        const std::uint32_t readingStart = m_foldedAt[index];
        const std::uint32_t readingEnd = *next - 1;
        int group = 2;
        if (at == readingStart)
            group = at + folded.size() == readingEnd ? 0 : 1;
        groups[group].push_back(index);
        // Going on behind the whole reading puts each reading into one group only, once.
        from = start + *next;
    }
    for (auto& group : groups) {
        appendSorted(group, nullptr, limit, found);
        if (found.size() >= limit)
            return found;
    }

    std::vector<std::uint32_t> entries;
    // Faces are searched for the query as typed, not folded.
    findFaces(query, entries);
    // Faces whose reading matched are in already.
    std::erase_if(entries, [&](std::uint32_t entry) {
        const std::uint32_t index = m_entryReading[entry];
        return contains(std::string_view(m_folded).substr(m_foldedAt[index],
                                                          m_foldedAt[index + 1] - 1 - m_foldedAt[index]),
                        folded);
    });
    // By reading, each reading's faces in file order.
    std::vector<ReadingEntry> byReading;
    byReading.reserve(entries.size());
    for (const std::uint32_t entry : entries)
        byReading.emplace_back(m_entryReading[entry], entry);
    // Sorted by reading and then entry number; appendSorted needs this order for its binary
    // search, and entry numbers follow the file.
    std::sort(byReading.begin(), byReading.end());
    std::vector<std::uint32_t> readings;
    for (const ReadingEntry& each : byReading) {
        if (readings.empty() || readings.back() != each.first)
            readings.push_back(each.first);
    }
    appendSorted(readings, &byReading, limit, found);
    return found;
}

// Appends the faces of the readings in list order until found holds limit of them. Without
// entries, a reading gives its whole chain; with them, only the entries listed, which must be
// sorted as pairs.
void KaoFinder::appendSorted(const std::vector<std::uint32_t>& readings,
                             const std::vector<ReadingEntry>* entries, std::size_t limit,
                             std::vector<FoundKao>& found) const
{
    if (readings.empty() || found.size() >= limit)
        return;
    // The sort keys the list sorts by, then the bytes.
    const Cp932Table& table = Cp932Table::instance();
    std::vector<SortEntry> sorted;
    sorted.reserve(readings.size());
    std::string keys;
    std::u16string text;
    for (const std::uint32_t index : readings) {
        const std::string_view bytes = reading(index);
        text.clear();
        if (m_utf8)
            text = utf16Of(bytes);
        else if (!table.decode(bytes, text))
            text = utf16Of(Cp932ToUtf8(bytes));
        const std::size_t keyAt = keys.size();
        // A first guess at the key's size, 28 bytes for three units, that spares most readings a
        // second call.
        keys.resize(keyAt + text.size() * 4 + 16);
        const auto room = static_cast<int32_t>(keys.size() - keyAt);
        auto* key = reinterpret_cast<std::uint8_t*>(keys.data() + keyAt);
        int32_t length
            = ucol_getSortKey(m_collator.get(), text.data(), static_cast<int32_t>(text.size()), key, room);
        // ucol_getSortKey returns the length it needs even when that exceeds the room, so the
        // second call fits. The pointer is taken again because the resize may have moved the
        // buffer.
        if (length > room) {
            keys.resize(keyAt + static_cast<std::size_t>(length));
            key = reinterpret_cast<std::uint8_t*>(keys.data() + keyAt);
            length = ucol_getSortKey(
                m_collator.get(), text.data(), static_cast<int32_t>(text.size()), key, length);
        }
        // Cuts the unused room but keeps the closing 0, so the keys stand end to end, each a C
        // string.
        keys.resize(keyAt + static_cast<std::size_t>(length));
        sorted.push_back({index, checkedSize(keyAt)});
    }
    const auto less = [&](const SortEntry& a, const SortEntry& b) {
        // Sort keys end with their only 0 byte.
        const int byKey = std::strcmp(keys.data() + a.keyAt, keys.data() + b.keyAt);
        // Readings are distinct, so comparing bytes leaves no ties and the cut below picks the
        // same readings each time.
        return byKey != 0 ? byKey < 0 : reading(a.reading) < reading(b.reading);
    };
    // Each reading has a face at least, so no more readings than faces wanted.
    const std::size_t wanted = limit - found.size();
    // Brings the wanted first readings to the front without sorting the rest, so a short query
    // that matches very many readings sorts only what is shown.
    if (sorted.size() > wanted) {
        std::nth_element(
            sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(wanted), sorted.end(), less);
        sorted.resize(wanted);
    }
    std::sort(sorted.begin(), sorted.end(), less);

    for (const SortEntry& each : sorted) {
        if (entries) {
            // No entry number is below 0, so this lands on the reading's first pair.
            auto it = std::lower_bound(entries->begin(), entries->end(), ReadingEntry(each.reading, 0));
            for (; it != entries->end() && it->first == each.reading && found.size() < limit; ++it)
                found.push_back(this->found(it->second));
        } else {
            for (std::uint32_t entry = m_firstEntry[each.reading]; entry != kNone && found.size() < limit;
                 entry = m_nextEntry[entry])
                found.push_back(this->found(entry));
        }
        if (found.size() >= limit)
            return;
    }
}

// Leaves in entries, handed in empty, the numbers of the entries whose face holds the query,
// ascending and each once.
void KaoFinder::findFaces(std::string_view query, std::vector<std::uint32_t>& entries) const
{
    const auto entryAt = [&](std::size_t at) {
        // Empty faces share their offset with the next one, and the upper bound steps over them:
        // with offsets 0, 0, 4, byte 0 belongs to entry 1, not to the empty entry 0.
        return static_cast<std::uint32_t>(std::upper_bound(m_faceAt.begin(), m_faceAt.end(), at)
                                          - m_faceAt.begin() - 1);
    };
    // Every entry whose face bytes hold one of the patterns, in file order.
    const auto search = [&](const std::vector<std::string>& patterns) {
        for (const std::string& pattern : patterns) {
            const char* const start = m_faces.data();
            const char* const end = start + m_faces.size();
            for (const char* from = start; from < end;) {
                const auto* hit = static_cast<const char*>(
                    ::memmem(from, static_cast<std::size_t>(end - from), pattern.data(), pattern.size()));
                if (!hit)
                    break;
                const std::size_t at = static_cast<std::size_t>(hit - start);
                const std::uint32_t entry = entryAt(at);
                // Faces stand without a mark between them, so a hit may run across two. With faces
                // "ab" and "cd", "bc" is hit at 1 but ends at 3, beyond the face's end at 2; the
                // search then goes on one byte further.
                if (at + pattern.size() <= m_faceAt[entry + 1]) {
                    entries.push_back(entry);
                    from = start + m_faceAt[entry + 1];
                } else {
                    from = hit + 1;
                }
            }
        }
        // Several patterns may find the same entry.
        std::sort(entries.begin(), entries.end());
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    };

    if (m_utf8) {
        search({std::string(query)});
        return;
    }

    // The face text comes from code page 932, so the query's characters
    // come from their codes there: the bytes of those codes are looked for
    // first, and the faces that hold them are decoded to be sure, since a
    // code's second byte may look like another character.
    std::u16string units;
    units.resize(query.size());
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8(units.data(),
                  static_cast<int32_t>(units.size()),
                  &length,
                  query.data(),
                  static_cast<int32_t>(query.size()),
                  &error);
    std::vector<std::string> patterns;
    // A query that is not valid UTF-8 leaves no patterns, so every face is decoded and compared
    // below.
    if (U_SUCCESS(error)) {
        units.resize(static_cast<std::size_t>(length));
        // The longest run without U+FFFD, which stands for bytes that are
        // no code and so has no bytes of its own.
        std::size_t bestFrom = 0;
        // For "a", U+FFFD, "b", "c" the run from 2 with length 2 wins; of equally long runs the
        // first is kept.
        std::size_t bestLength = 0;
        for (std::size_t from = 0; from < units.size();) {
            std::size_t to = from;
            while (to < units.size() && units[to] != u'\uFFFD')
                ++to;
            if (to - from > bestLength) {
                bestFrom = from;
                bestLength = to - from;
            }
            from = to + 1;
        }
        const Cp932Table& table = Cp932Table::instance();
        // One empty pattern to start from, so the first character's codes become the patterns
        // themselves.
        patterns.emplace_back();
        // Stopping early leaves patterns for only the run's beginning, which may find too many
        // faces but misses none. Where each character has two codes, four characters make 16
        // patterns and the fifth is left out.
        for (std::size_t i = bestFrom; i < bestFrom + bestLength; ++i) {
            const std::vector<std::string> codes = table.codesOf(units[i]);
            if (codes.empty())
                return; // no face can hold it
            // Characters held twice multiply the patterns; a few will do.
            if (patterns.size() * codes.size() > 16)
                break;
            std::vector<std::string> longer;
            for (const std::string& pattern : patterns) {
                for (const std::string& code : codes)
                    longer.push_back(pattern + code);
            }
            patterns = std::move(longer);
        }
        // The patterns all cover the same characters, so the first tells whether there were any.
        // An empty pattern would match everywhere.
        if (patterns.front().empty())
            patterns.clear();
    }
    std::vector<std::uint32_t> candidates;
    if (patterns.empty()) {
        candidates.resize(m_entryReading.size());
        std::iota(candidates.begin(), candidates.end(), 0);
    } else {
        search(patterns);
        // Empties entries again, so that only the faces confirmed below go into it, still in file
        // order.
        candidates.swap(entries);
    }
    for (const std::uint32_t entry : candidates) {
        if (faceHolds(entry, query))
            entries.push_back(entry);
    }
}

bool KaoFinder::faceHolds(std::uint32_t entry, std::string_view query) const
{
    // Kept between calls so that checking many candidates reuses one allocation; each thread has
    // its own.
    thread_local std::string text;
    text.clear();
    const std::string_view bytes = face(entry);
    if (!Cp932Table::instance().decodeUtf8(bytes, text))
        text = Cp932ToUtf8(bytes);
    return contains(text, query);
}

// An estimate by capacity rather than size, since reserved room takes memory too. The collator's
// own memory is not counted.
std::size_t KaoFinder::MemoryBytes() const
{
    const auto bytesOf = [](const auto& container) { return container.capacity() * sizeof(container[0]); };
    std::size_t bytes = bytesOf(m_readings) + bytesOf(m_readingAt) + bytesOf(m_folded) + bytesOf(m_foldedAt)
                        + bytesOf(m_firstEntry) + bytesOf(m_faces) + bytesOf(m_faceAt)
                        + bytesOf(m_entryReading) + bytesOf(m_nextEntry);
    for (const std::string& name : m_bunruis)
        bytes += sizeof(name) + name.capacity();
    // A node, a bucket and the key for each filed reading.
    for (const auto& [key, category] : m_filedUnder)
        bytes += sizeof(void*) * 3 + sizeof(std::pair<const std::string, std::uint32_t>) + key.capacity();
    return bytes;
}
