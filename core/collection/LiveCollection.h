#pragma once

#include "core/collection/KeptValue.h"
#include "core/kaofile/FaceFormat.h"
#include "core/state/FavoriteFaces.h"
#include "core/state/RecentFaces.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class BunruiOfYomi;
class FaceIndex;
class RankedReadings;
class SortedReadings;

// The collection as the program has it in memory, for every front end (the
// main window, a search with no window): the face file's index, its
// readings ranked for the find bar, the categories of readings, and the
// recent and favourite faces, the readings of the category shown. Each is
// made from its file as the settings name it at that moment, kept while the
// file stays the same file, unchanged, and made again after; what it
// replaces is let go first. Safe to use from several threads.
class LiveCollection
{
public:
    struct Files {
        std::string kaoFile;
        FaceFormat format = FaceFormat::Ime;
        std::string bunruiFile;
    };
    // Asked at each use: the settings may have changed since.
    using FilesSource = std::function<Files()>;
    // The files the three settings name now (BunruiFile, KaoFile, FepKind).
    static Files FromSettings();

    // localeName is the locale the reading list sorts in ("ja_JP"; "C" sorts
    // as Japanese, as the list does).
    LiveCollection(FilesSource files, std::string localeName,
                   std::string recentPath = RecentFaces::DefaultPath(),
                   std::string favoritesPath = FavoriteFaces::DefaultPath());
    // Always the same files.
    LiveCollection(Files files, std::string localeName, std::string recentPath = RecentFaces::DefaultPath(),
                   std::string favoritesPath = FavoriteFaces::DefaultPath());
    ~LiveCollection();

    LiveCollection(const LiveCollection&) = delete;
    LiveCollection& operator=(const LiveCollection&) = delete;

    // The files as the settings name them now.
    Files CurrentFiles() const { return m_files(); }
    const std::string& LocaleName() const { return m_locale; }

    // The face file's index as the file is now. Throws FileError.
    std::shared_ptr<const FaceIndex> Index();
    // The index's readings ranked for searching, made the first time a
    // search needs them. Throws FileError, or NikoribaError when the
    // locale's order cannot be had.
    std::shared_ptr<const RankedReadings> Ranked();
    // The categories of readings, as the category file is now; a file that
    // cannot be read files nothing.
    std::shared_ptr<const BunruiOfYomi> Bunruis();

    // The category's readings in the reading list's order, as the category
    // file is now (one that cannot be read holds none); kept while the file
    // and the name stay the same. Throws NikoribaError when the locale's
    // order cannot be had.
    std::shared_ptr<const SortedReadings> ReadingsOf(const std::string& bunrui);
    // The same of another category file.
    std::shared_ptr<const SortedReadings> ReadingsOf(const std::string& bunruiFile,
                                                     const std::string& bunrui);

    // Calls addKao with each face of the reading as category files hold it,
    // in file order. Throws FileError.
    void ForEachKaoOf(std::string_view yomi, const std::function<void(std::string_view)>& addKao);

    // Lets go of what only a search needs (the ranked readings and the
    // categories) until a search needs them again.
    void ReleaseSearch();

    RecentFaces& Recent() { return m_recent; }
    FavoriteFaces& Favorites() { return m_favorites; }

private:
    FilesSource m_files;
    std::string m_locale;
    KeptValue<FaceIndex> m_index;
    KeptValue<RankedReadings> m_ranked;
    KeptValue<BunruiOfYomi> m_bunruis;
    KeptValue<SortedReadings> m_readings;
    RecentFaces m_recent;
    FavoriteFaces m_favorites;
};
