#include "core/search/FaceSearch.h"

#include "core/bunrui/BunruiOfYomi.h"
#include "core/collection/LiveCollection.h"
#include "core/export/RomajiKey.h"
#include "core/kaofile/FaceIndex.h"
#include "core/search/RankedReadings.h"
#include "core/text/Cp932.h"
#include "core/text/Cp932Table.h"
#include "core/text/SearchFold.h"

#include <algorithm>
#include <optional>
#include <unicode/utf8.h>
#include <utility>

namespace {

using Run = std::uint32_t;

// The query's own bytes in code page 932 where a face may hold it: the
// codes of the longest run of its characters without U+FFFD (which stands
// for bytes that are no code), a few ways where a character has several
// codes. None when any face may hold it; nullopt when none can.
std::optional<std::vector<std::string>> patternsOf(std::string_view query)
{
    std::u16string units;
    if (!Utf8ToUtf16(query, units))
        return std::vector<std::string>();
    std::size_t bestFrom = 0;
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
    std::vector<std::string> patterns{std::string()};
    for (std::size_t i = bestFrom; i < bestFrom + bestLength; ++i) {
        const std::vector<std::string> codes = table.codesOf(units[i]);
        if (codes.empty())
            return std::nullopt; // no face can hold it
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
    if (patterns.front().empty())
        patterns.clear();
    return patterns;
}

// The search of one query, picking faces until it has limit.
class Query
{
public:
    // folded: the query's folded forms, the one typed first.
    Query(const RankedReadings& ranked, std::string_view query, std::vector<std::string> folded,
          std::size_t limit)
        : m_ranked(ranked)
        , m_index(ranked.Index())
        , m_query(query)
        , m_folded(std::move(folded))
        , m_limit(limit)
        , m_taken(m_index.RunCount())
    {
    }

    void run()
    {
        // Equal to the query as typed, then to its other forms, then
        // starting with any of them.
        std::vector<Run> starting;
        for (const std::string& form : m_folded) {
            const std::span<const Run> runs = m_ranked.StartingWith(form);
            const auto end = std::find_if(runs.begin(), runs.end(), [&](Run run) {
                return m_ranked.Folded(run).size() != form.size();
            });
            takeNewReadings({runs.begin(), end});
            starting.insert(starting.end(), end, runs.end());
        }
        takeNewReadings(starting);
        if (full())
            return;

        // Holding: the first place the query is found in a reading is not
        // its start. Only the readings that hold its rarest character can.
        std::vector<Run> holding;
        for (const std::string& form : m_folded) {
            for (const Run run : rarestCharacterHolders(form)) {
                const std::size_t at = m_ranked.Folded(run).find(form);
                if (at != std::string_view::npos && at != 0)
                    holding.push_back(run);
            }
        }
        takeNewReadings(holding);
        if (full())
            return;

        takeFaces();
    }

    const std::vector<std::pair<Run, std::uint32_t>>& picked() const { return m_picked; }

private:
    bool full() const { return m_picked.size() >= m_limit; }

    // The runs of every face of the runs no group took yet, each run once.
    void takeNewReadings(std::span<const Run> runs)
    {
        std::vector<Run> fresh;
        for (const Run run : runs) {
            if (!m_taken[run])
                fresh.push_back(run);
            m_taken[run] = true;
        }
        takeReadings(fresh);
    }

    // The runs holding the folded form's rarest character: every run whose
    // folded text holds the form is among them.
    std::span<const Run> rarestCharacterHolders(std::string_view form) const
    {
        std::span<const Run> rarest;
        bool first = true;
        for (std::int32_t at = 0; at < static_cast<std::int32_t>(form.size());) {
            UChar32 point = 0;
            U8_NEXT(form.data(), at, static_cast<std::int32_t>(form.size()), point);
            const std::span<const Run> runs = m_ranked.Holding(static_cast<char32_t>(point));
            if (first || runs.size() < rarest.size())
                rarest = runs;
            first = false;
        }
        return rarest;
    }

    // The runs in the list's order: a few sorted, many picked out of the
    // whole order.
    std::vector<Run> inListOrder(std::span<const Run> runs) const
    {
        std::vector<Run> sorted(runs.begin(), runs.end());
        const auto byRank = [&](Run a, Run b) { return m_ranked.Rank(a) < m_ranked.Rank(b); };
        if (sorted.size() * 16 < m_index.RunCount()) {
            std::sort(sorted.begin(), sorted.end(), byRank);
            return sorted;
        }
        std::vector<bool> wanted(m_index.RunCount());
        for (const Run run : runs)
            wanted[run] = true;
        sorted.clear();
        for (std::uint32_t rank = 0; rank < m_index.RunCount(); ++rank) {
            if (wanted[m_ranked.RunAt(rank)])
                sorted.push_back(m_ranked.RunAt(rank));
        }
        return sorted;
    }

    // Every face of each run, the runs in the list's order.
    void takeReadings(std::span<const Run> runs)
    {
        if (full() || runs.empty())
            return;
        for (const Run run : inListOrder(runs)) {
            for (std::uint32_t at = m_index.FacesBegin(run); at < m_index.FacesEnd(run) && !full();
                 at += static_cast<std::uint32_t>(m_index.FaceAt(at).size()) + 1)
                m_picked.emplace_back(run, at);
            if (full())
                return;
        }
    }

    bool holdsQuery(std::string_view face, std::string& text) const
    {
        if (m_index.Utf8())
            return face.find(m_query) != std::string_view::npos;
        text.clear();
        if (!Cp932Table::instance().decodeUtf8(face, text))
            text = Cp932ToUtf8(face);
        return text.find(m_query) != std::string::npos;
    }

    // Faces holding the query as typed, of runs no reading group took: the
    // runs that may hold one are found by the bytes, then each face of
    // theirs is looked at, in the list's order, until enough are found.
    void takeFaces()
    {
        if (m_query.find(FaceIndex::EndOfFace) != std::string_view::npos)
            return;
        std::vector<std::string> patterns{std::string(m_query)};
        if (!m_index.Utf8()) {
            const std::optional<std::vector<std::string>> codes = patternsOf(m_query);
            if (!codes)
                return;
            patterns = *codes;
        }
        // The runs in the list's order, until enough are found: a run's
        // faces are looked at only where they hold a pattern's bytes.
        const std::string_view faces = m_index.FaceText();
        std::string text;
        for (std::uint32_t rank = 0; rank < m_index.RunCount() && !full(); ++rank) {
            const Run run = m_ranked.RunAt(rank);
            if (m_taken[run])
                continue;
            const std::string_view bytes
                = faces.substr(m_index.FacesBegin(run), m_index.FacesEnd(run) - m_index.FacesBegin(run));
            if (!patterns.empty()
                && std::none_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
                       return bytes.find(pattern) != std::string_view::npos;
                   }))
                continue;
            for (std::uint32_t at = m_index.FacesBegin(run); at < m_index.FacesEnd(run) && !full();) {
                const std::string_view face = m_index.FaceAt(at);
                if (holdsQuery(face, text))
                    m_picked.emplace_back(run, at);
                at += static_cast<std::uint32_t>(face.size()) + 1;
            }
        }
    }

    const RankedReadings& m_ranked;
    const FaceIndex& m_index;
    std::string_view m_query;
    std::vector<std::string> m_folded;
    std::size_t m_limit;
    std::vector<bool> m_taken;
    std::vector<std::pair<Run, std::uint32_t>> m_picked;
};

std::vector<FoundKao> results(const FaceIndex& index,
                              const std::vector<std::pair<Run, std::uint32_t>>& picked,
                              const BunruiOfYomi& bunruis)
{
    std::vector<FoundKao> found(picked.size());
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const auto [run, at] = picked[i];
        FoundKao& kao = found[i];
        kao.face.kao = index.FaceAt(at);
        kao.face.utf8 = index.Utf8();
        if (i > 0 && picked[i - 1].first == run) {
            kao.face.yomiText = found[i - 1].face.yomiText;
            kao.face.yomi = found[i - 1].face.yomi;
            kao.bunrui = found[i - 1].bunrui;
            continue;
        }
        kao.face.yomiText = index.Utf8() ? std::string(index.Reading(run)) : Cp932ToUtf8(index.Reading(run));
        std::string filed;
        if (!index.Filed(run, filed))
            continue; // filed nowhere
        kao.face.yomi = filed;
        kao.bunrui = bunruis.BunruiOf(filed);
    }
    return found;
}

// The query without the blanks around it, ASCII or ideographic.
std::string_view trimmed(std::string_view query)
{
    constexpr std::string_view kIdeographicSpace = "\u3000";
    for (bool cut = true; cut;) {
        cut = false;
        for (const std::string_view blank :
             {std::string_view(" "), std::string_view("\t"), kIdeographicSpace}) {
            if (query.starts_with(blank)) {
                query.remove_prefix(blank.size());
                cut = true;
            }
            if (query.ends_with(blank)) {
                query.remove_suffix(blank.size());
                cut = true;
            }
        }
    }
    return query;
}

} // namespace

FaceSearch::FaceSearch(LiveCollection& collection)
    : m_collection(collection)
{
    m_collection.Index();
}

bool FaceSearch::Utf8() const
{
    return m_collection.Index()->Utf8();
}

std::vector<FoundKao> FaceSearch::Find(std::string_view query, std::size_t limit) const
{
    return FindCounted(query, limit, 0).found;
}

FaceSearch::Counted FaceSearch::FindCounted(std::string_view query, std::size_t limit,
                                            std::size_t countCap) const
{
    query = trimmed(query);
    std::string folded = FoldForSearch(query);
    if (folded.empty() || limit == 0)
        return {};
    std::vector<std::string> forms{std::move(folded)};
    // Letters typed with the input method off: the reading they type.
    if (const std::string kana = KanaOfRomaji(query); !kana.empty()) {
        std::string foldedKana = FoldForSearch(kana);
        if (!foldedKana.empty() && foldedKana != forms.front())
            forms.push_back(std::move(foldedKana));
    }
    const std::shared_ptr<const RankedReadings> ranked = m_collection.Ranked();
    // Those past the limit are only counted: picked, never made into faces.
    Query search(*ranked, query, std::move(forms), limit + countCap);
    search.run();
    std::vector<std::pair<Run, std::uint32_t>> picked = search.picked();
    Counted counted;
    if (picked.size() > limit) {
        counted.more = picked.size() - limit;
        counted.moreCapped = counted.more == countCap;
        picked.resize(limit);
    }
    counted.found = results(ranked->Index(), picked, *m_collection.Bunruis());
    return counted;
}

std::size_t FaceSearch::MemoryBytes() const
{
    const std::shared_ptr<const RankedReadings> ranked = m_collection.Ranked();
    return ranked->Index().MemoryBytes() + ranked->MemoryBytes() + m_collection.Bunruis()->MemoryBytes();
}
