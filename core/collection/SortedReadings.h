#pragma once

#include "core/io/FileIdentity.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A category's readings in the reading list's order (ReadingCollator: the
// locale's collator, case ignored, then the bytes), sorted once and never
// changed after: the list shows them without a copy of its own.
class SortedReadings
{
public:
    // The keys of the category's section as the store reads them
    // (TIniFile::ReadSection: a file that cannot be read holds none).
    // Throws NikoribaError when the locale's order cannot be had.
    SortedReadings(const std::string& bunruiFile, const std::string& bunrui, const std::string& localeName);
    // Readings given as Shift_JIS bytes.
    SortedReadings(const std::vector<std::string>& readings, const std::string& localeName);

    SortedReadings(const SortedReadings&) = delete;
    SortedReadings& operator=(const SortedReadings&) = delete;

    // Whether these still stand for the category of that file: the same
    // name and locale, the same file, unchanged since it was read
    // (FileIdentity::StillHolds).
    bool StillFor(const std::string& bunruiFile, const std::string& bunrui,
                  const std::string& localeName) const;

    std::size_t Count() const { return m_at.size() - 1; }
    std::string_view At(std::size_t row) const
    {
        return std::string_view(m_bytes).substr(m_at[row], m_at[row + 1] - m_at[row]);
    }

    std::size_t MemoryBytes() const;

private:
    void sort(const std::vector<std::string>& readings);

    std::string m_path;
    std::string m_bunrui;
    std::string m_locale;
    FileIdentity m_identity;
    // The readings one after another in the list's order.
    std::string m_bytes;
    std::vector<std::uint32_t> m_at;
};
