#include "core/kaofile/FaceIndex.h"

#include "core/io/NikoribaError.h"
#include "core/kaofile/FaceEntries.h"
#include "core/text/Cp932.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>

namespace {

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
    // The faces with their CRs take no more room than their lines (but in
    // a UTF-16 file, whose text grows as UTF-8; the arena grows with it).
    if (m_identity.exists && m_identity.size > 0)
        m_faces.reserve(static_cast<std::size_t>(m_identity.size) + 1);
    m_readingAt.push_back(0);
    m_filedAt.push_back(0);
    ForEachKaoEntry(
        kaoFile, format, [this](std::string_view yomi, std::string_view kao) { take(yomi, kao); });
    m_runFacesAt.push_back(checkedSize(m_faces.size()));

    tableFiledRuns();
}

std::shared_ptr<const FaceIndex> FaceIndex::Current(const std::string& kaoFile, FaceFormat format)
{
    static std::mutex lock;
    static std::shared_ptr<const FaceIndex> last;
    const FileIdentity now = FileIdentity::Of(kaoFile);
    {
        const std::lock_guard held(lock);
        if (last && now.exists && last->m_path == kaoFile && last->m_format == format
            && last->m_identity == now && last->m_identity.Settled())
            return last;
    }
    auto made = std::make_shared<const FaceIndex>(kaoFile, format);
    const std::lock_guard held(lock);
    last = made;
    return made;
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
        std::string filed;
        const bool has = Utf8ToCp932Mapped(yomi, filed);
        m_hasFiled.push_back(has);
        if (has)
            m_filed += filed;
        m_filedAt.push_back(checkedSize(m_filed.size()));
    }
}

std::string_view FaceIndex::Reading(std::uint32_t run) const
{
    return std::string_view(m_readings).substr(m_readingAt[run], m_readingAt[run + 1] - m_readingAt[run]);
}

bool FaceIndex::Filed(std::uint32_t run, std::string_view& yomi) const
{
    if (!m_utf8) {
        yomi = Reading(run);
        return true;
    }
    yomi = std::string_view(m_filed).substr(m_filedAt[run], m_filedAt[run + 1] - m_filedAt[run]);
    return m_hasFiled[run];
}

std::string_view FaceIndex::FaceAt(std::uint32_t at) const
{
    const char* const start = m_faces.data() + at;
    const auto* end = static_cast<const char*>(std::memchr(start, EndOfFace, m_faces.size() - at));
    return std::string_view(start, static_cast<std::size_t>(end - start));
}

std::uint32_t FaceIndex::RunOfFace(std::uint32_t at) const
{
    const auto next = std::upper_bound(m_runFacesAt.begin(), m_runFacesAt.end(), at);
    return static_cast<std::uint32_t>(next - m_runFacesAt.begin() - 1);
}

void FaceIndex::tableFiledRuns()
{
    std::size_t slots = 16;
    while (slots < 2 * std::size_t{RunCount()})
        slots *= 2;
    m_firstFiled.assign(slots, 0);
    m_nextFiledAlike.assign(RunCount(), kNoRun);
    std::vector<std::uint32_t> lastFiledAlike(RunCount(), kNoRun);
    std::string_view yomi;
    std::string_view other;
    for (std::uint32_t run = 0; run < RunCount(); ++run) {
        if (!Filed(run, yomi))
            continue;
        for (std::size_t slot = std::hash<std::string_view>{}(yomi) & (slots - 1);;
             slot = (slot + 1) & (slots - 1)) {
            const std::uint32_t first = m_firstFiled[slot];
            if (first == 0) {
                m_firstFiled[slot] = run + 1;
                lastFiledAlike[run] = run;
                break;
            }
            Filed(first - 1, other);
            if (other == yomi) {
                m_nextFiledAlike[lastFiledAlike[first - 1]] = run;
                lastFiledAlike[first - 1] = run;
                break;
            }
        }
    }
}

std::uint32_t FaceIndex::firstFiledAs(std::string_view yomi) const
{
    const std::size_t mask = m_firstFiled.size() - 1;
    std::string_view other;
    for (std::size_t slot = std::hash<std::string_view>{}(yomi)&mask;; slot = (slot + 1) & mask) {
        const std::uint32_t first = m_firstFiled[slot];
        if (first == 0)
            return kNoRun;
        Filed(first - 1, other);
        if (other == yomi)
            return first - 1;
    }
}

std::size_t FaceIndex::MemoryBytes() const
{
    constexpr std::size_t kOffset = sizeof(std::uint32_t);
    return m_readings.capacity() + m_readingAt.capacity() * kOffset + m_faces.capacity()
           + m_runFacesAt.capacity() * kOffset + m_filed.capacity() + m_filedAt.capacity() * kOffset
           + m_hasFiled.capacity() / 8 + m_firstFiled.capacity() * kOffset
           + m_nextFiledAlike.capacity() * kOffset;
}
