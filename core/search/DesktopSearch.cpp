/*
 * Turns face search results into rows for callers outside the window, and finds a row again from
 * its id alone. Both Find forms end in one search whose rows replace m_last. Describe looks there
 * first and falls back to Resolve, which takes the id apart and searches anew for its reading.
 * m_mutex guards m_last only; no search runs while it is held.
 */
#include "core/search/DesktopSearch.h"

#include "core/text/Cp932.h"
#include "core/text/Utf8.h"

#include <algorithm>
#include <charconv>

namespace {

// How far a reading's own query is searched for the face of an id: the
// reading's faces come first, however many there are.
constexpr std::size_t kResolveLimit = 5000;

} // namespace

DesktopSearch::DesktopSearch(LiveCollection& collection)
    : m_collection(collection)
{
}

std::vector<DesktopResult> DesktopSearch::Find(const std::vector<std::string>& terms, std::size_t limit)
{
    std::string query;
    for (const std::string& term : terms) {
        if (!query.empty())
            query += ' ';
        query += term;
    }
    return Find(query, limit);
}

std::vector<DesktopResult> DesktopSearch::Find(std::string_view query, std::size_t limit)
{
    std::vector<DesktopResult> results;
    if (IsUtf8(query)) {
        for (FoundKao& found : FaceSearch(m_collection).Find(query, limit)) {
            DesktopResult result;
            result.id = IdOf(found.face);
            result.text = found.face.Text();
            result.bunrui = Cp932ToUtf8(found.bunrui);
            // Moved last, since the lines above still read found.
            result.found = std::move(found);
            results.push_back(std::move(result));
        }
    }
    // An answer with no rows replaces the last one too.
    const std::lock_guard lock(m_mutex);
    m_last = results;
    return results;
}

std::optional<DesktopResult> DesktopSearch::Resolve(std::string_view id)
{
    const std::size_t colon = id.find(':');
    std::size_t length = 0;
    // The length counts bytes: in "6:ねこ(^^)" the reading is the 6 bytes after the colon and the
    // face is the rest, so colons in either do no harm. A missing or overflowing number leaves
    // length at 0, and the empty reading is refused below.
    if (colon == std::string_view::npos
        || std::from_chars(id.data(), id.data() + colon, length).ptr != id.data() + colon
        || length > id.size() - colon - 1)
        return std::nullopt;
    const std::string_view reading = id.substr(colon + 1, length);
    const std::string_view text = id.substr(colon + 1 + length);
    if (text.empty() || reading.empty() || !IsUtf8(reading))
        return std::nullopt;
    // The reading's own search has it, if the files still hold it.
    for (FoundKao& found : FaceSearch(m_collection).Find(reading, kResolveLimit)) {
        // The search folds and also matches partially, so both parts are compared byte for byte.
        if (found.face.yomiText != reading || found.face.Text() != text)
            continue;
        DesktopResult result;
        result.id = std::string(id);
        result.text = std::string(text);
        result.bunrui = Cp932ToUtf8(found.bunrui);
        result.found = std::move(found);
        return result;
    }
    return std::nullopt;
}

std::optional<DesktopResult> DesktopSearch::Describe(std::string_view id)
{
    {
        const std::lock_guard lock(m_mutex);
        const auto last
            = std::find_if(m_last.begin(), m_last.end(), [&](const DesktopResult& r) { return r.id == id; });
        // Copied under the lock, as another Find may replace m_last.
        if (last != m_last.end())
            return *last;
    }
    return Resolve(id);
}

std::string DesktopSearch::IdOf(const Face& face)
{
    return std::to_string(face.yomiText.size()) + ':' + face.yomiText + face.Text();
}
