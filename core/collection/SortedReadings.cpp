/*
 * Reads one category's readings, or takes them from the caller, and packs them in sorted order
 * into a single string with a table of offsets. Both constructors end in sort, which orders row
 * numbers rather than the strings and then copies the bytes out in that order. Offsets are 32 bits
 * wide, so sizes pass through checkedSize before they are narrowed.
 */
#include "core/collection/SortedReadings.h"

#include "core/ini/IniFile.h"
#include "core/io/NikoribaError.h"
#include "core/search/ReadingCollator.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace {

std::uint32_t checkedSize(std::size_t size)
{
    // The largest value is refused too, so that a count that passes can still have 1 added without
    // wrapping to 0, as the offset table needs.
    if (size >= std::numeric_limits<std::uint32_t>::max())
        throw NikoribaError("分類の読みが多すぎて表示できません");
    return static_cast<std::uint32_t>(size);
}

} // namespace

SortedReadings::SortedReadings(const std::string& bunruiFile, const std::string& bunrui,
                               const std::string& localeName)
    : m_path(bunruiFile)
    , m_bunrui(bunrui)
    , m_locale(localeName)
    , m_identity(FileIdentity::Of(bunruiFile)) // before the read: a change during it counts
{
    std::vector<std::string> readings;
    TIniFile(bunruiFile).ReadSection(bunrui, readings);
    sort(readings);
}

SortedReadings::SortedReadings(const std::vector<std::string>& readings, const std::string& localeName)
    : m_locale(localeName)
{
    sort(readings);
}

void SortedReadings::sort(const std::vector<std::string>& readings)
{
    const std::uint32_t count = checkedSize(readings.size());
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    {
        // Each reading's sort key made once, then dropped with the sort.
        ReadingCollator collator(m_locale);
        std::string keys;
        // Offsets, not pointers: keys may move in memory while it grows.
        std::vector<std::uint32_t> keyAt(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            keyAt[i] = checkedSize(keys.size());
            collator.AppendSortKey(readings[i], false, keys);
        }
        // A sort key ends with its only 0 byte.
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int byKey = std::strcmp(keys.data() + keyAt[a], keys.data() + keyAt[b]);
            // Readings the collator holds equal, such as two that differ only in case, fall back
            // to their bytes, so the order does not depend on the order of the input.
            return byKey != 0 ? byKey < 0 : readings[a] < readings[b];
        });
    }
    std::size_t total = 0;
    for (const std::string& bytes : readings)
        total += bytes.size();
    // Checking the total once covers the unchecked casts below, since no offset exceeds it.
    m_bytes.reserve(checkedSize(total));
    m_at.reserve(count + 1);
    // The leading 0 gives n readings n + 1 offsets: "ab" and "c" make 0, 2, 3, so At(1) takes 1
    // byte from offset 2. No readings leave just the 0, and Count() is 0.
    m_at.push_back(0);
    for (const std::uint32_t i : order) {
        m_bytes += readings[i];
        m_at.push_back(static_cast<std::uint32_t>(m_bytes.size()));
    }
}

bool SortedReadings::StillFor(const std::string& bunruiFile, const std::string& bunrui,
                              const std::string& localeName) const
{
    // The string compares come first, so the file is looked at only when path, name and locale all
    // match.
    return m_path == bunruiFile && m_bunrui == bunrui && m_locale == localeName
           && m_identity.StillHolds(bunruiFile);
}

std::size_t SortedReadings::MemoryBytes() const
{
    return m_bytes.capacity() + m_at.capacity() * sizeof(std::uint32_t);
}
