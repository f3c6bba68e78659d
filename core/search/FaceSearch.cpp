#include "core/search/FaceSearch.h"

#include "core/bunrui/BunruiOfYomi.h"
#include "core/io/NikoribaError.h"
#include "core/kaofile/ByteArena.h"
#include "core/kaofile/FaceIndex.h"
#include "core/text/Cp932.h"
#include "core/text/Cp932Table.h"
#include "core/text/SearchFold.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <string.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <utility>

namespace {

using Run = std::uint32_t;
// A run and the place of one of its faces in the index's face text.
using RunFace = std::pair<Run, std::uint32_t>;

constexpr std::uint32_t kNoKey = std::numeric_limits<std::uint32_t>::max();

const char* findIn(std::string_view text, std::size_t from, std::string_view part)
{
    return static_cast<const char*>(
        ::memmem(text.data() + from, text.size() - from, part.data(), part.size()));
}

std::u16string utf16Of(std::string_view utf8)
{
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

} // namespace

struct FaceSearch::State {
    std::string kaoFile;
    FaceFormat format;
    std::string bunruiFile;
    Collator collator;

    std::mutex lock;
    std::shared_ptr<const FaceIndex> index;
    // The runs' sort keys, made the first time a query needs them.
    std::vector<std::uint32_t> keyAt;
    ByteArena keys;

    // The index of the file as it is now, the keys made for it kept.
    const FaceIndex& currentIndex()
    {
        std::shared_ptr<const FaceIndex> now = FaceIndex::Current(kaoFile, format);
        if (now != index) {
            index = std::move(now);
            keyAt.assign(index->RunCount(), kNoKey);
            keys = ByteArena();
        }
        return *index;
    }

    std::uint32_t makeKey(const FaceIndex& faces, Run run)
    {
        const std::string_view bytes = faces.Reading(run);
        std::u16string text;
        if (faces.Utf8())
            text = utf16Of(bytes);
        else if (!Cp932Table::instance().decode(bytes, text))
            text = utf16Of(Cp932ToUtf8(bytes));
        const auto at = static_cast<std::uint32_t>(keys.size());
        const auto length = static_cast<int32_t>(text.size());
        int32_t room = length * 4 + 16;
        int32_t size = ucol_getSortKey(
            collator.get(), text.data(), length, reinterpret_cast<std::uint8_t*>(keys.tail(room)), room);
        if (size > room) {
            room = size;
            size = ucol_getSortKey(
                collator.get(), text.data(), length, reinterpret_cast<std::uint8_t*>(keys.tail(room)), room);
        }
        keys.grew(keys.tail(0) + size);
        return at;
    }

    // The runs in the list's order, each with its faces in file order (or
    // only the given ones, sorted), until found holds limit faces.
    void appendSorted(const FaceIndex& faces, const std::vector<Run>& runs, const std::vector<RunFace>* only,
                      std::size_t limit, std::vector<RunFace>& found)
    {
        if (runs.empty() || found.size() >= limit)
            return;
        for (const Run run : runs) {
            if (keyAt[run] == kNoKey)
                keyAt[run] = makeKey(faces, run);
        }
        std::vector<Run> sorted(runs);
        const char* const keyBytes = keys.data();
        const auto less = [&](Run a, Run b) {
            // A sort key ends with its only 0 byte.
            const int byKey = std::strcmp(keyBytes + keyAt[a], keyBytes + keyAt[b]);
            if (byKey != 0)
                return byKey < 0;
            const int byBytes = faces.Reading(a).compare(faces.Reading(b));
            return byBytes != 0 ? byBytes < 0 : a < b;
        };
        // A run has a face at least, so no more runs than faces are wanted.
        const std::size_t wanted = limit - found.size();
        if (sorted.size() > wanted) {
            std::nth_element(
                sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(wanted), sorted.end(), less);
            sorted.resize(wanted);
        }
        std::sort(sorted.begin(), sorted.end(), less);

        for (const Run run : sorted) {
            if (only) {
                auto it = std::lower_bound(only->begin(), only->end(), RunFace(run, 0));
                for (; it != only->end() && it->first == run && found.size() < limit; ++it)
                    found.push_back(*it);
            } else {
                for (std::uint32_t at = faces.FacesBegin(run);
                     at < faces.FacesEnd(run) && found.size() < limit;
                     at += static_cast<std::uint32_t>(faces.FaceAt(at).size()) + 1)
                    found.emplace_back(run, at);
            }
            if (found.size() >= limit)
                return;
        }
    }
};

namespace {

// The places of the faces that hold any of the patterns' bytes.
std::vector<std::uint32_t> facesWithBytes(const FaceIndex& index, const std::vector<std::string>& patterns)
{
    std::vector<std::uint32_t> faces;
    const std::string_view text = index.FaceText();
    for (const std::string& pattern : patterns) {
        // No face holds CR, which ends each one, so no match spans two.
        for (std::size_t from = 0; from < text.size();) {
            const char* const hit = findIn(text, from, pattern);
            if (!hit)
                break;
            const auto at = static_cast<std::size_t>(hit - text.data());
            const std::size_t start = text.rfind(FaceIndex::EndOfFace, at);
            faces.push_back(static_cast<std::uint32_t>(start == std::string_view::npos ? 0 : start + 1));
            from = text.find(FaceIndex::EndOfFace, at) + 1;
        }
    }
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

// The places of the faces whose text holds the query as typed.
std::vector<std::uint32_t> facesHolding(const FaceIndex& index, std::string_view query)
{
    if (query.find(FaceIndex::EndOfFace) != std::string_view::npos)
        return {};
    if (index.Utf8())
        return facesWithBytes(index, {std::string(query)});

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
        patterns.emplace_back();
        for (std::size_t i = bestFrom; i < bestFrom + bestLength; ++i) {
            const std::vector<std::string> codes = table.codesOf(units[i]);
            if (codes.empty())
                return {}; // no face can hold it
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
    }
    std::vector<std::uint32_t> candidates;
    if (patterns.empty()) {
        const std::string_view text = index.FaceText();
        for (std::size_t at = 0; at < text.size(); at = text.find(FaceIndex::EndOfFace, at) + 1)
            candidates.push_back(static_cast<std::uint32_t>(at));
    } else {
        candidates = facesWithBytes(index, patterns);
    }
    std::vector<std::uint32_t> faces;
    std::string text;
    for (const std::uint32_t at : candidates) {
        const std::string_view bytes = index.FaceAt(at);
        text.clear();
        if (!Cp932Table::instance().decodeUtf8(bytes, text))
            text = Cp932ToUtf8(bytes);
        if (text.find(query) != std::string::npos)
            faces.push_back(at);
    }
    return faces;
}

std::vector<FoundKao> results(const FaceIndex& index, const std::vector<RunFace>& picked,
                              const BunruiOfYomi& bunruis)
{
    std::vector<FoundKao> found(picked.size());
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const auto [run, at] = picked[i];
        FoundKao& kao = found[i];
        kao.kao = index.FaceAt(at);
        if (i > 0 && picked[i - 1].first == run) {
            kao.yomiText = found[i - 1].yomiText;
            kao.yomi = found[i - 1].yomi;
            kao.bunrui = found[i - 1].bunrui;
            continue;
        }
        kao.yomiText = index.Utf8() ? std::string(index.Reading(run)) : Cp932ToUtf8(index.Reading(run));
        std::string_view filed;
        if (!index.Filed(run, filed))
            continue; // filed nowhere
        kao.yomi = filed;
        kao.bunrui = bunruis.BunruiOf(filed);
    }
    return found;
}

} // namespace

void FaceSearch::CollatorCloser::operator()(UCollator* collator) const
{
    ucol_close(collator);
}

FaceSearch::Collator FaceSearch::ReadingCollator(const std::string& localeName)
{
    // The list falls back to Japanese for a bare C locale.
    const bool bare
        = localeName.empty() || localeName == "C" || localeName == "POSIX" || localeName.starts_with("C.");
    UErrorCode error = U_ZERO_ERROR;
    Collator collator(ucol_open(bare ? "ja_JP" : localeName.c_str(), &error));
    if (U_FAILURE(error))
        throw NikoribaError("読みの並べ方を用意できません");
    // As QCollator sets it for a list that ignores case.
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &error);
    ucol_setAttribute(collator.get(), UCOL_STRENGTH, UCOL_SECONDARY, &error);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &error);
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &error);
    if (U_FAILURE(error))
        throw NikoribaError("読みの並べ方を用意できません");
    return collator;
}

FaceSearch::FaceSearch(const std::string& kaoFile, FaceFormat format, const std::string& bunruiFile,
                       const std::string& localeName)
    : m_state(std::make_unique<State>())
{
    State& state = *m_state;
    state.kaoFile = kaoFile;
    state.format = format;
    state.bunruiFile = bunruiFile;
    state.collator = ReadingCollator(localeName);
    state.currentIndex();
}

FaceSearch::~FaceSearch() = default;

std::vector<FoundKao> FaceSearch::Find(std::string_view query, std::size_t limit) const
{
    State& state = *m_state;
    const std::string foldedQuery = FoldForSearch(query);
    if (foldedQuery.empty() || limit == 0)
        return {};
    const std::lock_guard lock(state.lock);
    const FaceIndex& index = state.currentIndex();
    const std::shared_ptr<const BunruiOfYomi> bunruis = BunruiOfYomi::Current(state.bunruiFile);

    // Equal, starting with, holding. The first place the folded query is
    // found in a reading tells which; no match runs past a reading's end,
    // as the 0xFF after it is in no UTF-8 text.
    std::vector<Run> groups[3];
    const std::string_view folded = index.FoldedText();
    for (std::size_t from = 0; from < folded.size();) {
        const char* const hit = findIn(folded, from, foldedQuery);
        if (!hit)
            break;
        const auto at = static_cast<std::uint32_t>(hit - folded.data());
        const Run run = index.RunOfFolded(at);
        const std::uint32_t end
            = index.FoldedBegin(run) + static_cast<std::uint32_t>(index.Folded(run).size());
        int group = 2;
        if (at == index.FoldedBegin(run))
            group = at + foldedQuery.size() == end ? 0 : 1;
        groups[group].push_back(run);
        from = end + 1;
    }
    std::vector<RunFace> picked;
    for (const auto& group : groups) {
        state.appendSorted(index, group, nullptr, limit, picked);
        if (picked.size() >= limit)
            return results(index, picked, *bunruis);
    }

    // Faces whose reading matched are in already.
    std::vector<bool> matched(index.RunCount());
    for (const auto& group : groups) {
        for (const Run run : group)
            matched[run] = true;
    }
    std::vector<RunFace> faces;
    for (const std::uint32_t at : facesHolding(index, query)) {
        const Run run = index.RunOfFace(at);
        if (!matched[run])
            faces.emplace_back(run, at);
    }
    std::vector<Run> runs;
    for (const RunFace& face : faces) {
        if (runs.empty() || runs.back() != face.first)
            runs.push_back(face.first);
    }
    state.appendSorted(index, runs, &faces, limit, picked);
    return results(index, picked, *bunruis);
}

std::size_t FaceSearch::MemoryBytes() const
{
    State& state = *m_state;
    const std::lock_guard lock(state.lock);
    return state.index->MemoryBytes() + state.keyAt.capacity() * sizeof(std::uint32_t) + state.keys.capacity()
           + BunruiOfYomi::Current(state.bunruiFile)->MemoryBytes();
}
