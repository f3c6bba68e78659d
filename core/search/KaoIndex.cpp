/*
 * Searches face entries laid end to end in flat buffers, with 32-bit offsets marking where each
 * run of one reading begins. Entries come in through operator(), blocks can be joined with append,
 * and finish closes the last run; a search needs that close, since a run ends where the next
 * offset points. A search scans the folded readings in one pass, sorts the matching runs by
 * collation key, and turns to the face texts only while the limit is not reached. Places in the
 * buffers travel through these steps, and results copies the text out at the end. The only index
 * state a search changes is the key cache, under its mutex.
 */
#include "core/search/KaoIndex.h"

#include "core/io/NikoribaError.h"
#include "core/search/BunruiIndex.h"
#include "core/search/ByteSearch.h"
#include "core/search/ParallelFor.h"
#include "core/text/Cp932.h"
#include "core/text/Cp932Table.h"
#include "core/text/SearchFold.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace {

constexpr char kEndOfFolded = '\xFF';
constexpr char kEndOfFace = '\r';

std::uint32_t checkedSize(std::size_t size)
{
    // The largest 32-bit value is refused too, so no offset that passes here can equal kNoKey.
    if (size >= std::numeric_limits<std::uint32_t>::max())
        throw NikoribaError("顔文字ファイルが大きすぎて検索できません");
    return static_cast<std::uint32_t>(size);
}

bool contains(std::string_view text, std::string_view part)
{
    return FindBytes(text.data(), text.size(), part) != nullptr;
}

std::u16string utf16Of(std::string_view utf8)
{
    // UTF-16 never needs more units than UTF-8 has bytes (three bytes of kana give one unit, four
    // bytes give two), so one call is enough. A text that fills the buffer leaves no room for a
    // terminator, which ICU reports as a warning and not as a failure.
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

// What the sort of one query knows of a run.
struct SortEntry {
    std::uint32_t run;
    // An offset into the cached keys, made into a pointer only once makeKeys has stopped adding to
    // them.
    std::uint32_t keyAt;
};

constexpr std::uint32_t kNoKey = std::numeric_limits<std::uint32_t>::max();

} // namespace

// Kept behind a pointer because a mutex cannot be moved and KaoIndex can. The mutex guards both
// members: a const search fills them in, and several may run at once.
struct KaoIndex::KeyCache {
    std::mutex mutex;
    std::vector<std::uint32_t> keyAt; // in keys, for each run; kNoKey until made
    ByteArena keys;
};

void KaoIndex::CollatorCloser::operator()(UCollator* collator) const
{
    ucol_close(collator);
}

KaoIndex::Collator KaoIndex::ReadingCollator(const std::string& localeName)
{
    // The list falls back to Japanese for a bare C locale.
    const bool bare
        = localeName.empty() || localeName == "C" || localeName == "POSIX" || localeName.starts_with("C.");
    UErrorCode error = U_ZERO_ERROR;
    // A locale ICU has no rules for gives only a warning and a fallback collator, so it does not
    // throw here.
    Collator collator(ucol_open(bare ? "ja_JP" : localeName.c_str(), &error));
    if (U_FAILURE(error))
        throw NikoribaError("読みの並べ方を用意できません");
    // As QCollator sets it for a list that ignores case.
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &error);
    // Secondary strength drops the differences of case and of hiragana against katakana, so か and
    // カ get the same key while か and が do not. Such ties are settled by the readings' bytes in
    // appendSorted.
    ucol_setAttribute(collator.get(), UCOL_STRENGTH, UCOL_SECONDARY, &error);
    // One error code runs through all four calls: ICU does nothing once it holds a failure, so the
    // single check after them is enough.
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &error);
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &error);
    if (U_FAILURE(error))
        throw NikoribaError("読みの並べ方を用意できません");
    return collator;
}

KaoIndex::KaoIndex(bool utf8, std::size_t sizeHint)
    : m_utf8(utf8)
    , m_keyCache(std::make_unique<KeyCache>())
{
    // The faces with their CRs take no more room than their lines (but in
    // a UTF-16 file, whose text grows as UTF-8; the arena grows with it).
    m_faces.reserve(sizeHint + 1);
    // These two lists note where each run ends, so the first run needs a 0 to start from.
    // m_runFacesAt notes starts instead and gets its last end from finish.
    m_readingAt.push_back(0);
    m_foldedAt.push_back(0);
}

KaoIndex::~KaoIndex() = default;
KaoIndex::KaoIndex(KaoIndex&&) noexcept = default;
KaoIndex& KaoIndex::operator=(KaoIndex&&) noexcept = default;

// Readings are folded once per run of lines of one reading, not once per
// line.
void KaoIndex::operator()(std::string_view yomi, std::string_view kao, bool sameYomi)
{
    // Only the run just before is compared, so readings A, A, B, A make three runs, two of them
    // for A. The first entry must come with sameYomi false, or its face would belong to no run.
    // The run is started before the face is appended because startRun takes the current end of
    // m_faces as the run's start.
    if (!sameYomi && (m_runFacesAt.empty() || yomi != reading(lastRun())))
        startRun(yomi);
    m_faces.append(kao.data(), kao.size(), kEndOfFace);
}

void KaoIndex::finish()
{
    // With this last end, n runs have n + 1 offsets, and an index without entries has the single
    // offset 0. A second call would add a run without faces, and an entry added afterwards would
    // fall outside the runs.
    m_runFacesAt.push_back(checkedSize(m_faces.size()));
}

void KaoIndex::append(KaoIndex&& later)
{
    const auto shifted = [](std::vector<std::uint32_t>& to,
                            const std::vector<std::uint32_t>& from,
                            std::size_t skip,
                            std::size_t by) {
        // The sum below is made in std::size_t and then checked, so a joined index that outgrows
        // 32 bits throws and does not wrap.
        const std::uint32_t offset = checkedSize(by);
        for (std::size_t i = skip; i < from.size(); ++i)
            to.push_back(checkedSize(std::size_t{from[i]} + offset));
    };
    const auto appendArena = [](ByteArena& to, const ByteArena& from) {
        char* const at = to.tail(from.size());
        if (from.size() > 0)
            std::memcpy(at, from.data(), from.size());
        to.grew(at + from.size());
    };
    // Each starts its offsets at 0; ends of runs are the starts of the next.
    shifted(m_readingAt, later.m_readingAt, 1, m_readings.size());
    // The buffer grows only after its offsets were shifted, as the shift is its size from before.
    // With 2 bytes of readings here, {0, 2} and a later {0, 3} become {0, 2, 5}.
    m_readings += later.m_readings;
    shifted(m_foldedAt, later.m_foldedAt, 1, m_folded.size());
    appendArena(m_folded, later.m_folded);
    // Nothing is skipped here: both lists are unfinished and hold only starts, so the later 0 is a
    // real run and becomes the present size of m_faces. Two runs of one reading that meet at the
    // seam stay apart.
    shifted(m_runFacesAt, later.m_runFacesAt, 0, m_faces.size());
    appendArena(m_faces, later.m_faces);
}

std::uint32_t KaoIndex::lastRun() const
{
    // Holds only between the first startRun and finish; after finish the same sum gives the number
    // of runs.
    return static_cast<std::uint32_t>(m_runFacesAt.size() - 1);
}

void KaoIndex::startRun(std::string_view yomi)
{
    const Cp932Table& table = Cp932Table::instance();
    m_runFacesAt.push_back(checkedSize(m_faces.size()));
    m_readings.append(yomi);
    m_readingAt.push_back(checkedSize(m_readings.size()));
    // One byte more than the folding may take, for the 0xFF. Nothing counts as part of the arena
    // until grew is told the new end.
    char* const room = m_folded.tail(Cp932Table::foldRoom(yomi.size()) + 1);
    char* end = m_utf8 ? table.foldUtf8(yomi, room) : table.fold(yomi, room);
    // Where the table gives no result, the reading is folded the general way. It is written from
    // the same place, since what the table may have left there was never counted.
    if (!end) {
        const std::string folded = FoldForSearch(m_utf8 ? std::string(yomi) : Cp932ToUtf8(yomi));
        end = std::copy(folded.begin(), folded.end(), m_folded.tail(folded.size() + 1));
    }
    *end = kEndOfFolded;
    m_folded.grew(end + 1);
    // The end lies past the 0xFF: a first reading folded to two bytes gives the offsets 0 and 3.
    m_foldedAt.push_back(checkedSize(m_folded.size()));
}

std::string_view KaoIndex::reading(std::uint32_t run) const
{
    return std::string_view(m_readings).substr(m_readingAt[run], m_readingAt[run + 1] - m_readingAt[run]);
}

std::string_view KaoIndex::folded(std::uint32_t run) const
{
    return m_folded.view().substr(m_foldedAt[run], m_foldedAt[run + 1] - 1 - m_foldedAt[run]);
}

std::string_view KaoIndex::faceAt(std::uint32_t at) const
{
    // The place must be the start of a face inside m_faces. The search for CR then finds one,
    // because operator() puts it after each face. The view points into the arena and holds only
    // while that does not grow.
    const auto* end
        = static_cast<const char*>(std::memchr(m_faces.data() + at, kEndOfFace, m_faces.size() - at));
    return std::string_view(m_faces.data() + at, static_cast<std::size_t>(end - m_faces.data()) - at);
}

std::vector<FoundKao> KaoIndex::results(const std::vector<RunFace>& picked, const BunruiIndex& bunruis) const
{
    // Sized once and never grown, because filed keeps views of the yomi strings inside it.
    std::vector<FoundKao> found(picked.size());
    std::vector<std::string_view> filed;
    std::vector<std::size_t> filedAt;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const auto [run, at] = picked[i];
        FoundKao& kao = found[i];
        kao.kao = faceAt(at);
        // Faces of one run stand next to each other in picked, so a reading is converted once and
        // copied for the rest.
        if (i > 0 && picked[i - 1].first == run) {
            kao.yomiText = found[i - 1].yomiText;
            kao.yomi = found[i - 1].yomi;
        } else if (m_utf8) {
            kao.yomiText = reading(run);
            if (!Utf8ToCp932Mapped(kao.yomiText, kao.yomi))
                continue; // filed nowhere
        } else {
            kao.yomiText = Cp932ToUtf8(reading(run));
            kao.yomi = reading(run);
        }
        // An empty yomi is left out only for UTF-8 text, where it stands for a reading that could
        // not be converted; an empty reading in code page 932 is still looked up.
        if (!m_utf8 || !kao.yomi.empty()) {
            filed.push_back(kao.yomi);
            filedAt.push_back(i);
        }
    }
    // All readings are asked for in one call, and filedAt leads each answer back to its face: if
    // the second of three was left out, filedAt is {0, 2} and the second category goes to the
    // third face.
    std::vector<std::string> categories = bunruis.categoriesOf(filed);
    for (std::size_t i = 0; i < filedAt.size(); ++i)
        found[filedAt[i]].bunrui = std::move(categories[i]);
    return found;
}

std::vector<FoundKao> KaoIndex::Find(std::string_view query, std::size_t limit, const UCollator* collator,
                                     std::mutex& collatorLock, const BunruiIndex& bunruis) const
{
    // find gives none only when leadingOnly is set, so there is a value to take here.
    return *find(query, limit, collator, collatorLock, bunruis, false);
}

std::optional<std::vector<FoundKao>> KaoIndex::FindLeading(std::string_view query, std::size_t limit,
                                                           const UCollator* collator,
                                                           std::mutex& collatorLock,
                                                           const BunruiIndex& bunruis) const
{
    return find(query, limit, collator, collatorLock, bunruis, true);
}

std::optional<std::vector<FoundKao>> KaoIndex::find(std::string_view query, std::size_t limit,
                                                    const UCollator* collator, std::mutex& collatorLock,
                                                    const BunruiIndex& bunruis, bool leadingOnly) const
{
    const std::string foldedQuery = FoldForSearch(query);
    if (foldedQuery.empty() || limit == 0)
        return std::vector<FoundKao>();

    // Equal, starting with, holding. The first place the folded query is
    // found in a reading tells which; no match runs past a reading's end,
    // as the 0xFF after it is in no UTF-8 text.
    std::vector<std::uint32_t> groups[3];
    const char* const start = m_folded.data();
    const char* const end = start + m_folded.size();
    auto next = m_foldedAt.begin();
    for (const char* from = start; from < end;) {
        const char* const hit = FindBytes(from, static_cast<std::size_t>(end - from), foldedQuery);
        if (!hit)
            break;
        const auto at = static_cast<std::uint32_t>(hit - start);
        // Hits come in ascending order, so the search resumes at the last run's end. With offsets
        // {0, 3, 7}, a hit at 3 finds the 7 and so run 1. It is at that run's start, and a query
        // of three bytes makes 3 + 3 + 1 = 7, equal; one of two bytes only starts the reading.
        next = std::upper_bound(next, m_foldedAt.end(), at);
        const auto run = static_cast<std::uint32_t>(next - m_foldedAt.begin() - 1);
        int group = 2;
        if (at == m_foldedAt[run])
            group = at + foldedQuery.size() + 1 == *next ? 0 : 1;
        groups[group].push_back(run);
        // Going on at the next run puts a run in one group at most, even where its reading holds
        // the query twice.
        from = start + *next;
    }
    std::vector<RunFace> picked;
    for (const auto& group : groups) {
        appendSorted(group, nullptr, limit, collator, collatorLock, picked);
        // Later groups rank lower, so once the limit is reached they need neither keys nor
        // sorting.
        if (picked.size() >= limit)
            return results(picked, bunruis);
        // Stops before the readings that merely hold the query, as the index may contain only some
        // of those.
        if (leadingOnly && &group == &groups[1])
            return std::nullopt;
    }

    // Faces whose reading matched are in already.
    std::vector<bool> matched(m_runFacesAt.size() - 1);
    for (const auto& group : groups) {
        for (const std::uint32_t run : group)
            matched[run] = true;
    }
    std::vector<RunFace> faces;
    std::uint32_t run = 0;
    for (const std::uint32_t at : facesHolding(query)) {
        // The places ascend, so run only moves forward. With run starts {0, 10, 25}, a face at 10
        // belongs to run 1, because the end of run 0 is not part of it.
        while (m_runFacesAt[run + 1] <= at)
            ++run;
        if (!matched[run])
            faces.emplace_back(run, at);
    }
    std::vector<std::uint32_t> runs;
    for (const RunFace& face : faces) {
        if (runs.empty() || runs.back() != face.first)
            runs.push_back(face.first);
    }
    // The faces are passed along so that a run gives only those that hold the query, not all it
    // has.
    appendSorted(runs, &faces, limit, collator, collatorLock, picked);
    return results(picked, bunruis);
}

void KaoIndex::appendSorted(const std::vector<std::uint32_t>& runs, const std::vector<RunFace>* faces,
                            std::size_t limit, const UCollator* collator, std::mutex& collatorLock,
                            std::vector<RunFace>& found) const
{
    if (runs.empty() || found.size() >= limit)
        return;
    // The sort keys the list sorts by, then the bytes, then file order.
    // A run's key is made the first time a query needs it and kept.
    KeyCache& cache = *m_keyCache;
    // Held until the end, because another search adding keys could move the bytes that the
    // comparison reads. The collator's lock is taken inside this one; taking them the other way
    // round elsewhere could deadlock.
    const std::lock_guard lock(cache.mutex);
    if (cache.keyAt.empty())
        cache.keyAt.assign(m_runFacesAt.size() - 1, kNoKey);
    makeKeys(runs, collator, collatorLock, cache);
    std::vector<SortEntry> sorted;
    sorted.reserve(runs.size());
    for (const std::uint32_t run : runs)
        sorted.push_back({run, cache.keyAt[run]});
    // Taken after makeKeys, which may have made the arena grow.
    const char* const keys = cache.keys.data();
    const auto less = [&](const SortEntry& a, const SortEntry& b) {
        // A sort key ends with its only 0 byte.
        const int byKey = std::strcmp(keys + a.keyAt, keys + b.keyAt);
        if (byKey != 0)
            return byKey < 0;
        const int byBytes = reading(a.run).compare(reading(b.run));
        return byBytes != 0 ? byBytes < 0 : a.run < b.run;
    };
    // A run has a face at least, so no more runs than faces are wanted.
    const std::size_t wanted = limit - found.size();
    if (sorted.size() > wanted) {
        // Brings the wanted smallest runs to the front in no order, so only those are sorted in
        // full. With a limit of 100 and 30 faces found, 70 runs are kept however many matched.
        std::nth_element(
            sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(wanted), sorted.end(), less);
        sorted.resize(wanted);
    }
    std::sort(sorted.begin(), sorted.end(), less);

    for (const SortEntry& each : sorted) {
        if (faces) {
            // Pairs compare by run first and no place is below 0, so this finds the run's first
            // face in the ascending list.
            auto it = std::lower_bound(faces->begin(), faces->end(), RunFace(each.run, 0));
            for (; it != faces->end() && it->first == each.run && found.size() < limit; ++it)
                found.push_back(*it);
        } else {
            // Each step passes a face and its CR: from "ab" at 0 the next face is at 3.
            for (std::uint32_t at = m_runFacesAt[each.run];
                 at < m_runFacesAt[each.run + 1] && found.size() < limit;
                 at += static_cast<std::uint32_t>(faceAt(at).size()) + 1)
                found.emplace_back(each.run, at);
        }
        if (found.size() >= limit)
            return;
    }
}

void KaoIndex::makeKeys(const std::vector<std::uint32_t>& runs, const UCollator* collator,
                        std::mutex& collatorLock, KeyCache& cache) const
{
    std::vector<std::uint32_t> missing;
    for (const std::uint32_t run : runs) {
        if (cache.keyAt[run] == kNoKey)
            missing.push_back(run);
    }
    // Many keys are made on every core, each with a collator of its own;
    // a copy costs about as much as a few dozen keys.
    constexpr std::size_t kKeysAlone = 1024;
    // The caller holds the cache's mutex. A small number of keys is made with the shared collator
    // itself, under its lock.
    if (missing.size() < kKeysAlone) {
        const std::lock_guard collatorHeld(collatorLock);
        for (const std::uint32_t run : missing)
            cache.keyAt[run] = makeKey(run, collator, cache.keys);
        return;
    }
    constexpr std::size_t kParts = 4;
    std::array<ByteArena, kParts> keys;
    std::array<Collator, kParts> copies;
    {
        // The shared collator is needed only while it is copied, so other searches can use it
        // while the keys are made.
        const std::lock_guard collatorHeld(collatorLock);
        for (Collator& copy : copies) {
            UErrorCode error = U_ZERO_ERROR;
            copy.reset(ucol_clone(collator, &error));
            if (U_FAILURE(error))
                throw NikoribaError("読みの並べ方を用意できません");
        }
    }
    // Rounded up so that four parts cover all: 1030 missing keys give parts of 258, 258, 258 and
    // 256.
    const std::size_t each = (missing.size() + kParts - 1) / kParts;
    std::vector<std::uint32_t> keyAt(missing.size());
    // Each part writes only its own arena and its own stretch of keyAt, so no lock is needed
    // between them.
    ParallelFor(kParts, [&](std::size_t part) {
        for (std::size_t i = part * each; i < std::min(missing.size(), (part + 1) * each); ++i)
            keyAt[i] = makeKey(missing[i], copies[part].get(), keys[part]);
    });
    for (std::size_t part = 0; part < kParts; ++part) {
        // Offsets from a part count from that part's arena and are moved by the cache's size
        // before the copy: a key at 40 lands at 1040 when 1000 bytes are there.
        const std::uint32_t base = checkedSize(cache.keys.size());
        char* const to = cache.keys.tail(keys[part].size());
        if (keys[part].size() > 0)
            std::memcpy(to, keys[part].data(), keys[part].size());
        cache.keys.grew(to + keys[part].size());
        for (std::size_t i = part * each; i < std::min(missing.size(), (part + 1) * each); ++i)
            cache.keyAt[missing[i]] = checkedSize(std::size_t{base} + keyAt[i]);
    }
}

// Adds one key at the end of the arena and returns where it starts. The caller sees to it that no
// other thread uses this arena or this collator meanwhile.
std::uint32_t KaoIndex::makeKey(std::uint32_t run, const UCollator* collator, ByteArena& keys) const
{
    const std::string_view bytes = reading(run);
    std::u16string text;
    if (m_utf8)
        text = utf16Of(bytes);
    else if (!Cp932Table::instance().decode(bytes, text))
        text = utf16Of(Cp932ToUtf8(bytes));
    const std::uint32_t keyAt = checkedSize(keys.size());
    const auto length = static_cast<int32_t>(text.size());
    // A first guess, 36 bytes for five units. ICU returns the size it needs even when the room is
    // too small, so a second call with that size is enough.
    int32_t room = length * 4 + 16;
    int32_t size = ucol_getSortKey(
        collator, text.data(), length, reinterpret_cast<std::uint8_t*>(keys.tail(room)), room);
    if (size > room) {
        room = size;
        size = ucol_getSortKey(
            collator, text.data(), length, reinterpret_cast<std::uint8_t*>(keys.tail(room)), room);
    }
    // The size counts the closing 0 byte, which the comparison in appendSorted relies on.
    keys.grew(keys.tail(0) + size);
    return keyAt;
}

std::vector<std::uint32_t> KaoIndex::facesWithBytes(const std::vector<std::string>& patterns) const
{
    std::vector<std::uint32_t> faces;
    const char* const start = m_faces.data();
    const char* const end = start + m_faces.size();
    for (const std::string& pattern : patterns) {
        // No face holds CR, which ends each one, so no match spans two.
        for (const char* from = start; from < end;) {
            const char* const hit = FindBytes(from, static_cast<std::size_t>(end - from), pattern);
            if (!hit)
                break;
            // A hit may lie anywhere in a face, so its start is found by going back to the CR
            // before it or to the start of the buffer.
            const char* faceStart = hit;
            while (faceStart > start && faceStart[-1] != kEndOfFace)
                --faceStart;
            faces.push_back(static_cast<std::uint32_t>(faceStart - start));
            from = static_cast<const char*>(std::memchr(hit, kEndOfFace, static_cast<std::size_t>(end - hit)))
                   + 1;
        }
    }
    // Several patterns may hit the same face, and each pattern starts over from the front. find
    // counts on places that ascend without repeats.
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

std::vector<std::uint32_t> KaoIndex::facesHolding(std::string_view query) const
{
    // A query with CR could match across two faces, and no single face holds one.
    if (query.find(kEndOfFace) != std::string_view::npos)
        return {};
    // In UTF-8 a character's bytes never begin inside another character, so a match of bytes is a
    // match of text and needs no decoding.
    if (m_utf8)
        return facesWithBytes({std::string(query)});

    // The face text comes from code page 932, so each character of the
    // query comes from one of its codes there: faces holding the bytes of
    // those codes are decoded to be sure, since a code's second byte may
    // look like another character.
    std::u16string units;
    std::vector<std::string> patterns;
    if (Utf8ToUtf16(query, units)) {
        // The longest run without U+FFFD, which stands for bytes that are
        // no code and so has no bytes to look for.
        std::size_t bestFrom = 0;
        std::size_t bestLength = 0;
        // For a, U+FFFD, b, c the stretches are one and two units long, so the search uses b and
        // c. If the query does not convert, patterns stays empty and every face is decoded.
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
        // One empty pattern to build on: each character multiplies the patterns by its codes, so
        // that every way of writing the stretch is looked for.
        patterns.emplace_back();
        for (std::size_t i = bestFrom; i < bestFrom + bestLength; ++i) {
            const std::vector<std::string> codes = table.codesOf(units[i]);
            if (codes.empty())
                return {}; // no face can hold it
            // Characters held twice multiply the patterns; a few will do.
            if (patterns.size() * codes.size() > 16)
                break;
            // Stopping early leaves shorter patterns, which bring more candidates but miss none.
            // With five characters of two codes each, the patterns grow 2, 4, 8, 16 and the fifth
            // character is left out.
            std::vector<std::string> longer;
            for (const std::string& pattern : patterns) {
                for (const std::string& code : codes)
                    longer.push_back(pattern + code);
            }
            patterns = std::move(longer);
        }
        // Still empty when the query is nothing but U+FFFD, or when its first character alone has
        // more than 16 codes. Cleared, it means that every face is a candidate.
        if (patterns.front().empty())
            patterns.clear();
    }
    std::vector<std::uint32_t> candidates;
    if (patterns.empty()) {
        for (std::size_t at = 0; at < m_faces.size(); at += faceAt(static_cast<std::uint32_t>(at)).size() + 1)
            candidates.push_back(static_cast<std::uint32_t>(at));
    } else {
        candidates = facesWithBytes(patterns);
    }
    std::vector<std::uint32_t> faces;
    std::string text;
    for (const std::uint32_t at : candidates) {
        const std::string_view bytes = faceAt(at);
        text.clear();
        if (!Cp932Table::instance().decodeUtf8(bytes, text))
            text = Cp932ToUtf8(bytes);
        // The decoded text decides, against the whole query and not only the stretch looked for.
        // Candidates ascend, so the result does too.
        if (contains(text, query))
            faces.push_back(at);
    }
    return faces;
}

std::size_t KaoIndex::MemoryBytes() const
{
    // A search on another thread may be adding keys. The other buffers need no lock, since
    // searches only read them.
    const std::lock_guard lock(m_keyCache->mutex);
    return m_readings.capacity() + m_readingAt.capacity() * sizeof(std::uint32_t) + m_folded.capacity()
           + m_foldedAt.capacity() * sizeof(std::uint32_t) + m_faces.capacity()
           + m_runFacesAt.capacity() * sizeof(std::uint32_t)
           + m_keyCache->keyAt.capacity() * sizeof(std::uint32_t) + m_keyCache->keys.capacity();
}
