#include "core/kaofile/FaceIndex.h"

#include "core/io/NikoribaError.h"
#include "core/kaofile/FaceEntries.h"
#include "core/text/Cp932.h"
#include "core/text/Cp932Table.h"
#include "core/text/SearchFold.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

constexpr char kEndOfFolded = '\xFF';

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
    m_foldedAt.push_back(0);
    m_filedAt.push_back(0);
    ForEachKaoEntry(
        kaoFile, format, [this](std::string_view yomi, std::string_view kao) { take(yomi, kao); });
    m_runFacesAt.push_back(checkedSize(m_faces.size()));

    for (std::uint32_t run = 0; run < RunCount(); ++run) {
        if (!m_utf8 || m_hasFiled[run])
            m_byFiled.push_back(run);
    }
    std::string_view a;
    std::string_view b;
    std::stable_sort(m_byFiled.begin(), m_byFiled.end(), [&](std::uint32_t x, std::uint32_t y) {
        Filed(x, a);
        Filed(y, b);
        return a < b;
    });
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

// Readings are folded once per run of lines of one reading, not once per
// line.
void FaceIndex::take(std::string_view yomi, std::string_view kao)
{
    // While the index is made, the last run has no end in m_runFacesAt yet.
    if (m_runFacesAt.empty() || yomi != Reading(static_cast<std::uint32_t>(m_runFacesAt.size() - 1)))
        startRun(yomi);
    m_faces.append(kao.data(), kao.size(), EndOfFace);
}

void FaceIndex::startRun(std::string_view yomi)
{
    m_runFacesAt.push_back(checkedSize(m_faces.size()));
    m_readings.append(yomi);
    m_readingAt.push_back(checkedSize(m_readings.size()));

    const Cp932Table& table = Cp932Table::instance();
    char* const room = m_folded.tail(Cp932Table::foldRoom(yomi.size()) + 1);
    char* end = m_utf8 ? table.foldUtf8(yomi, room) : table.fold(yomi, room);
    if (!end) {
        const std::string folded = FoldForSearch(m_utf8 ? std::string(yomi) : Cp932ToUtf8(yomi));
        end = std::copy(folded.begin(), folded.end(), m_folded.tail(folded.size() + 1));
    }
    *end = kEndOfFolded;
    m_folded.grew(end + 1);
    m_foldedAt.push_back(checkedSize(m_folded.size()));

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

std::string_view FaceIndex::Folded(std::uint32_t run) const
{
    return m_folded.view().substr(m_foldedAt[run], m_foldedAt[run + 1] - 1 - m_foldedAt[run]);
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

std::uint32_t FaceIndex::RunOfFolded(std::uint32_t at) const
{
    const auto next = std::upper_bound(m_foldedAt.begin(), m_foldedAt.end(), at);
    return static_cast<std::uint32_t>(next - m_foldedAt.begin() - 1);
}

std::span<const std::uint32_t> FaceIndex::runsFiledAs(std::string_view yomi) const
{
    std::string_view filed;
    const auto [from, to]
        = std::equal_range(m_byFiled.begin(), m_byFiled.end(), yomi, [&](const auto& a, const auto& b) {
              if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::uint32_t>) {
                  Filed(a, filed);
                  return filed < b;
              } else {
                  Filed(b, filed);
                  return a < filed;
              }
          });
    return {from, to};
}

std::size_t FaceIndex::MemoryBytes() const
{
    constexpr std::size_t kOffset = sizeof(std::uint32_t);
    return m_readings.capacity() + m_readingAt.capacity() * kOffset + m_folded.capacity()
           + m_foldedAt.capacity() * kOffset + m_faces.capacity() + m_runFacesAt.capacity() * kOffset
           + m_filed.capacity() + m_filedAt.capacity() * kOffset + m_hasFiled.capacity() / 8
           + m_byFiled.capacity() * kOffset;
}
