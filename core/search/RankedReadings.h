#pragma once

#include "core/kaofile/FaceIndex.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The readings of a FaceIndex made ready for the find bar: each run's
// reading folded for searching (FoldForSearch), the runs in the order of
// their folded text, for readings that start with a query, and their place
// in the reading list's order (the collator of the list's locale, case
// ignored, then the bytes, then file order). Made the first time a search
// needs them, never changed after.
class RankedReadings
{
public:
    // Throws NikoribaError when the locale's collator cannot be had.
    RankedReadings(std::shared_ptr<const FaceIndex> index, const std::string& localeName);

    RankedReadings(const RankedReadings&) = delete;
    RankedReadings& operator=(const RankedReadings&) = delete;

    // Whether these are the ones of that index in that locale.
    bool For(const FaceIndex& index, const std::string& localeName) const
    {
        return m_index.get() == &index && m_locale == localeName;
    }

    const FaceIndex& Index() const { return *m_index; }

    std::string_view Folded(std::uint32_t run) const;

    // The runs whose folded text starts with the text, those equal to it
    // first.
    std::span<const std::uint32_t> StartingWith(std::string_view folded) const;

    // The runs whose folded text holds the character, in file order.
    std::span<const std::uint32_t> Holding(char32_t point) const;

    // The run's place in the reading list's order, and the run at a place.
    std::uint32_t Rank(std::uint32_t run) const { return m_rank[run]; }
    std::uint32_t RunAt(std::uint32_t rank) const { return m_byRank[rank]; }

    std::size_t MemoryBytes() const;

private:
    std::shared_ptr<const FaceIndex> m_index;
    std::string m_locale;
    std::string m_folded;
    std::vector<std::uint32_t> m_foldedAt;
    std::vector<std::uint32_t> m_byFolded;
    std::unordered_map<char32_t, std::vector<std::uint32_t>> m_holding;
    std::vector<std::uint32_t> m_rank;
    std::vector<std::uint32_t> m_byRank;
};
