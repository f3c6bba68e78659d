#include "core/kaofile/FaceIndex.h"

#include "core/io/NikoribaError.h"
#include "core/kaofile/FaceEntries.h"
#include "core/text/Cp932.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Every look-alike MapToCp932Forms maps starts with C2 or E2, or is E3 80 9C
// (〜): most readings hold none, and need no mapping.
bool mayHoldLookAlike(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0xC2 || byte == 0xE2 || (byte == 0xE3 && i + 1 < text.size() && text[i + 1] == '\x80'))
            return true;
    }
    return false;
}

std::uint32_t checkedSize(std::size_t size)
{
    if (size >= std::numeric_limits<std::uint32_t>::max())
        throw NikoribaError("顔文字ファイルが大きすぎて検索できません");
    return static_cast<std::uint32_t>(size);
}

} // namespace

FaceIndex::FaceIndex(const std::string& kaoFile, FaceFormat format)
    : m_path(kaoFile)
    , m_format(format)
    , m_identity(FileIdentity::Of(kaoFile)) // before the read: a change during it counts
    , m_utf8(KaoIsUtf8(format))
{
    // Faces take about half of a face file's bytes; the arena grows past
    // that when they take more. Asking for the whole file size would, past
    // 32 MiB, get fresh pages from the system at every rebuild instead of
    // the ones the last index gave back.
    if (m_identity.exists && m_identity.size > 0)
        m_faces.reserve(static_cast<std::size_t>(m_identity.size) / 2 + 4096);
    m_readingAt.push_back(0);
    m_mappedAt.push_back(0);
    ForEachKaoEntry(
        kaoFile, format, [this](std::string_view yomi, std::string_view kao) { take(yomi, kao); });
    m_runFacesAt.push_back(checkedSize(m_faces.size()));

    tableKeys();
}

bool FaceIndex::StillFor(const std::string& kaoFile, FaceFormat format) const
{
    return m_path == kaoFile && m_format == format && m_identity.StillHolds(kaoFile);
}

// Lines of one reading in a row make one run.
void FaceIndex::take(std::string_view yomi, std::string_view kao)
{
    // While the index is made, the last run's reading ends m_readings.
    if (m_runFacesAt.empty() || yomi.size() != m_readings.size() - m_readingAt[m_readingAt.size() - 2]
        || !std::equal(yomi.begin(), yomi.end(), m_readings.end() - static_cast<std::ptrdiff_t>(yomi.size())))
        startRun(yomi);
    m_faces.append(kao.data(), kao.size(), EndOfFace);
}

void FaceIndex::startRun(std::string_view yomi)
{
    m_runFacesAt.push_back(checkedSize(m_faces.size()));
    m_readings.append(yomi);
    m_readingAt.push_back(checkedSize(m_readings.size()));

    if (m_utf8) {
        if (mayHoldLookAlike(yomi))
            m_mapped += MapToCp932Forms(yomi);
        m_mappedAt.push_back(checkedSize(m_mapped.size()));
    }
}

std::string_view FaceIndex::Reading(std::uint32_t run) const
{
    return std::string_view(m_readings).substr(m_readingAt[run], m_readingAt[run + 1] - m_readingAt[run]);
}

bool FaceIndex::Filed(std::uint32_t run, std::string& yomi) const
{
    if (!m_utf8) {
        yomi = Reading(run);
        return true;
    }
    return Utf8ToCp932Mapped(Reading(run), yomi);
}

std::string_view FaceIndex::key(std::uint32_t run) const
{
    if (m_utf8 && m_mappedAt[run] != m_mappedAt[run + 1])
        return std::string_view(m_mapped).substr(m_mappedAt[run], m_mappedAt[run + 1] - m_mappedAt[run]);
    return Reading(run);
}

// A "Mozc" reading is filed as yomi exactly when its mapped text is yomi's
// text and that text converts back to yomi: bytes that do not decode, or
// the second code of a character, are never written for a reading.
bool FaceIndex::keyOf(std::string_view yomi, std::string& key) const
{
    if (!m_utf8) {
        key = yomi;
        return true;
    }
    key = Cp932ToUtf8(yomi);
    std::string back;
    return !key.empty() && Utf8ToCp932(key, back) && back == yomi && MapToCp932Forms(key) == key;
}

std::string_view FaceIndex::FaceAt(std::uint32_t at) const
{
    const char* const start = m_faces.data() + at;
    const auto* end = static_cast<const char*>(std::memchr(start, EndOfFace, m_faces.size() - at));
    return std::string_view(start, static_cast<std::size_t>(end - start));
}

void FaceIndex::tableKeys()
{
    std::size_t slots = 16;
    while (slots < 2 * std::size_t{RunCount()})
        slots *= 2;
    m_firstKeyed.assign(slots, Slot());
    m_nextKeyedAlike.assign(RunCount(), kNoRun);
    std::vector<std::uint32_t> lastKeyedAlike(RunCount(), kNoRun);
    for (std::uint32_t run = 0; run < RunCount(); ++run) {
        const std::string_view runKey = key(run);
        const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(runKey));
        for (std::size_t at = hash & (slots - 1);; at = (at + 1) & (slots - 1)) {
            Slot& slot = m_firstKeyed[at];
            if (slot.firstRun == 0) {
                slot = {run + 1, hash};
                lastKeyedAlike[run] = run;
                break;
            }
            if (slot.hash == hash && key(slot.firstRun - 1) == runKey) {
                m_nextKeyedAlike[lastKeyedAlike[slot.firstRun - 1]] = run;
                lastKeyedAlike[slot.firstRun - 1] = run;
                break;
            }
        }
    }
}

std::uint32_t FaceIndex::firstKeyed(std::string_view wanted) const
{
    const std::size_t mask = m_firstKeyed.size() - 1;
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(wanted));
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_firstKeyed[at];
        if (slot.firstRun == 0)
            return kNoRun;
        if (slot.hash == hash && key(slot.firstRun - 1) == wanted)
            return slot.firstRun - 1;
    }
}

std::size_t FaceIndex::MemoryBytes() const
{
    constexpr std::size_t kOffset = sizeof(std::uint32_t);
    return m_readings.capacity() + m_readingAt.capacity() * kOffset + m_faces.capacity()
           + m_runFacesAt.capacity() * kOffset + m_mapped.capacity() + m_mappedAt.capacity() * kOffset
           + m_firstKeyed.capacity() * sizeof(Slot) + m_nextKeyedAlike.capacity() * kOffset;
}
