/*
 * Folds each run's reading into one long string, then builds from it the lists of runs by
 * character and an order for prefix lookup, and last ranks the runs by collator sort keys. The
 * constructor does all of this, and the other methods only read the finished tables. The sort keys
 * are dropped once the ranks are known.
 */
#include "core/search/RankedReadings.h"

#include "core/io/NikoribaError.h"
#include "core/search/ReadingCollator.h"
#include "core/text/Cp932.h"
#include "core/text/Cp932Table.h"
#include "core/text/SearchFold.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unicode/utf8.h>

namespace {

std::uint32_t checkedSize(std::size_t size)
{
    if (size >= std::numeric_limits<std::uint32_t>::max())
        throw NikoribaError("顔文字ファイルが大きすぎて検索できません");
    return static_cast<std::uint32_t>(size);
}

} // namespace

RankedReadings::RankedReadings(std::shared_ptr<const FaceIndex> index, const std::string& localeName)
    : m_index(std::move(index))
    , m_locale(localeName)
{
    const FaceIndex& faces = *m_index;
    const std::uint32_t runs = faces.RunCount();
    const Cp932Table& table = Cp932Table::instance();

    // Each run folded once, through the table where it can.
    m_foldedAt.reserve(runs + 1);
    m_foldedAt.push_back(0);
    char room[Cp932Table::foldRoom(64)];
    for (std::uint32_t run = 0; run < runs; ++run) {
        const std::string_view yomi = faces.Reading(run);
        char* end = nullptr;
        // Readings that fit fold into the stack buffer. A null end means the table gave no result,
        // and FoldForSearch takes the reading over.
        if (Cp932Table::foldRoom(yomi.size()) <= sizeof room)
            end = faces.Utf8() ? table.foldUtf8(yomi, room) : table.fold(yomi, room);
        if (end)
            m_folded.append(room, end);
        else
            m_folded += FoldForSearch(faces.Utf8() ? std::string(yomi) : Cp932ToUtf8(yomi));
        m_foldedAt.push_back(checkedSize(m_folded.size()));
    }
    // Each character of each folded reading, once per reading.
    for (std::uint32_t run = 0; run < runs; ++run) {
        const std::string_view text = Folded(run);
        for (std::int32_t at = 0; at < static_cast<std::int32_t>(text.size());) {
            UChar32 point = 0;
            U8_NEXT(text.data(), at, static_cast<std::int32_t>(text.size()), point);
            std::vector<std::uint32_t>& runsHolding = m_holding[static_cast<char32_t>(point)];
            // Runs come in rising order, so checking the last entry is enough to list a run once:
            // ああ in run 5 adds 5 for the first あ only.
            if (runsHolding.empty() || runsHolding.back() != run)
                runsHolding.push_back(run);
        }
    }
    m_byFolded.resize(runs);
    for (std::uint32_t run = 0; run < runs; ++run)
        m_byFolded[run] = run;
    std::stable_sort(m_byFolded.begin(), m_byFolded.end(), [this](std::uint32_t a, std::uint32_t b) {
        return Folded(a) < Folded(b);
    });

    // The list's order: each reading's sort key made once.
    ReadingCollator collator(localeName);
    std::string keys;
    std::vector<std::uint32_t> keyAt(runs + 1);
    for (std::uint32_t run = 0; run < runs; ++run) {
        keyAt[run] = checkedSize(keys.size());
        collator.AppendSortKey(faces.Reading(run), faces.Utf8(), keys);
    }
    // The copy only supplies each run number once. The comparison below ends in the run number, so
    // no two runs tie and the starting order has no effect.
    m_byRank = m_byFolded;
    // A sort key ends with its only 0 byte.
    std::sort(m_byRank.begin(), m_byRank.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int byKey = std::strcmp(keys.data() + keyAt[a], keys.data() + keyAt[b]);
        if (byKey != 0)
            return byKey < 0;
        const int byBytes = faces.Reading(a).compare(faces.Reading(b));
        return byBytes != 0 ? byBytes < 0 : a < b;
    });
    m_rank.resize(runs);
    for (std::uint32_t rank = 0; rank < runs; ++rank)
        m_rank[m_byRank[rank]] = rank;
}

std::string_view RankedReadings::Folded(std::uint32_t run) const
{
    // There is one offset more than there are runs, so the last run has an end too: texts of 3 and
    // 6 bytes give 0, 3, 9.
    return std::string_view(m_folded).substr(m_foldedAt[run], m_foldedAt[run + 1] - m_foldedAt[run]);
}

// Texts sharing a prefix stand together in m_byFolded, from the first one not less than it: among
// か, かお, かさ, き, the text か gives the first three. An empty text gives every run. The span points
// into this object and must not outlive it.
std::span<const std::uint32_t> RankedReadings::StartingWith(std::string_view folded) const
{
    const auto from = std::lower_bound(
        m_byFolded.begin(), m_byFolded.end(), folded, [this](std::uint32_t run, std::string_view text) {
            return Folded(run) < text;
        });
    const auto to = std::partition_point(
        from, m_byFolded.end(), [&](std::uint32_t run) { return Folded(run).starts_with(folded); });
    return {from, to};
}

std::span<const std::uint32_t> RankedReadings::Holding(char32_t point) const
{
    const auto found = m_holding.find(point);
    if (found == m_holding.end())
        return {};
    return found->second;
}

// An estimate: two pointers per entry stand for the map's node overhead, and the shared index is
// not counted.
std::size_t RankedReadings::MemoryBytes() const
{
    constexpr std::size_t kOffset = sizeof(std::uint32_t);
    std::size_t holding = m_holding.bucket_count() * sizeof(void*);
    for (const auto& [point, runs] : m_holding)
        holding += sizeof(point) + sizeof(runs) + 2 * sizeof(void*) + runs.capacity() * kOffset;
    return holding + m_folded.capacity()
           + (m_foldedAt.capacity() + m_byFolded.capacity() + m_rank.capacity() + m_byRank.capacity())
                 * kOffset;
}
