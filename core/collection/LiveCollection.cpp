/*
 * Hands out shared, read-only tables made from the user's files, building each when first asked
 * for and keeping it for the next caller. File names are looked up at the call, then a KeptValue
 * gets two functions: a test whether the kept table still stands, and a maker run when it does
 * not. The ranked readings are built on the index, so they are reached through it and let go with
 * it, while the two tables made from the category file never touch the face file.
 */
#include "core/collection/LiveCollection.h"

#include "core/bunrui/BunruiOfYomi.h"
#include "core/collection/SortedReadings.h"
#include "core/kaofile/FaceIndex.h"
#include "core/search/RankedReadings.h"
#include "core/settings/Settings.h"

#include <utility>

LiveCollection::LiveCollection(FilesSource files, std::string localeName, std::string recentPath,
                               std::string favoritesPath)
    : m_files(std::move(files))
    , m_locale(std::move(localeName))
    , m_recent(std::move(recentPath))
    , m_favorites(std::move(favoritesPath))
{
}

LiveCollection::LiveCollection(Files files, std::string localeName, std::string recentPath,
                               std::string favoritesPath)
    : LiveCollection([files = std::move(files)] { return files; }, std::move(localeName),
                     std::move(recentPath), std::move(favoritesPath))
{
}

LiveCollection::~LiveCollection() = default;

LiveCollection::Files LiveCollection::FromSettings()
{
    // Filled by position: both paths are strings, so a swapped pair would still compile.
    return {KaoFile, KaoFormat(), BunruiFile};
}

std::shared_ptr<const FaceIndex> LiveCollection::Index()
{
    // Asked once, so that the test and the maker work on the same path and format even if the
    // settings change between them.
    const Files files = m_files();
    // The maker runs without the lock, so two threads that both find the index out of date may
    // each read the file; the one that finishes last stays kept.
    return m_index.Get([&](const FaceIndex& index) { return index.StillFor(files.kaoFile, files.format); },
                       [&] {
                           // The ranked readings hold the old index: both go before the
                           // new one is read.
                           m_ranked.Release();
                           return std::make_shared<const FaceIndex>(files.kaoFile, files.format);
                       });
}

std::shared_ptr<const RankedReadings> LiveCollection::Ranked()
{
    // Held here so that the index outlives both the test and the making of the ranked readings.
    std::shared_ptr<const FaceIndex> index = Index();
    return m_ranked.Get([&](const RankedReadings& ranked) { return ranked.For(*index, m_locale); },
                        [&] { return std::make_shared<const RankedReadings>(index, m_locale); });
}

std::shared_ptr<const BunruiOfYomi> LiveCollection::Bunruis()
{
    const std::string bunruiFile = m_files().bunruiFile;
    return m_bunruis.Get([&](const BunruiOfYomi& bunruis) { return bunruis.StillFor(bunruiFile); },
                         [&] { return std::make_shared<const BunruiOfYomi>(bunruiFile); });
}

std::shared_ptr<const SortedReadings> LiveCollection::ReadingsOf(const std::string& bunrui)
{
    return ReadingsOf(m_files().bunruiFile, bunrui);
}

std::shared_ptr<const SortedReadings> LiveCollection::ReadingsOf(const std::string& bunruiFile,
                                                                 const std::string& bunrui)
{
    // One slot serves all categories: asking for A, then B, then A again reads the file anew each
    // time.
    return m_readings.Get(
        [&](const SortedReadings& readings) { return readings.StillFor(bunruiFile, bunrui, m_locale); },
        [&] { return std::make_shared<const SortedReadings>(bunruiFile, bunrui, m_locale); });
}

void LiveCollection::ForEachKaoOf(std::string_view yomi, const std::function<void(std::string_view)>& addKao)
{
    // The pointer Index() returns lives to the end of this statement, so the index stays alive
    // during the calls to addKao even if another thread replaces it.
    Index()->ForEachKaoOf(yomi, addKao);
}

void LiveCollection::ReleaseSearch()
{
    m_ranked.Release();
    m_bunruis.Release();
}
