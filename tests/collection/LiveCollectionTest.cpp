#include "core/collection/LiveCollection.h"

#include "core/bunrui/BunruiOfYomi.h"
#include "core/collection/SortedReadings.h"
#include "core/kaofile/FaceIndex.h"
#include "core/search/FaceSearch.h"
#include "core/search/RankedReadings.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// Long enough for any file time taken at a write to be in the past.
void waitForTheClock()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

struct Collection {
    Collection()
        : live([this] { return files; }, "ja_JP", dir.file("recent"), dir.file("favorites"))
    {
        files = {dir.file("kao.txt"), FaceFormat::Ime, dir.file("kao.bnr")};
        writeBytes(files.kaoFile, "neko\t(=^.^=)\tn\r\ninu\t(U^w^)\tn\r\n");
        writeBytes(files.bunruiFile, "[Sections]\r\nA=\r\n[A]\r\nneko=\r\n");
        waitForTheClock();
    }

    TempDir dir;
    LiveCollection::Files files;
    LiveCollection live;
};

// A face file that changed: the old index and the readings ranked from it
// are gone once the new index is made, so a large file is never held twice
// past the click that read it again.
TEST(LiveCollection, LetsGoOfWhatAChangedFileReplaces)
{
    Collection c;
    std::weak_ptr<const FaceIndex> oldIndex = c.live.Index();
    std::weak_ptr<const RankedReadings> oldRanked = c.live.Ranked();
    ASSERT_FALSE(oldIndex.expired());
    ASSERT_FALSE(oldRanked.expired());

    writeBytes(c.files.kaoFile, "neko\t(=^o^=)\tn\r\n");
    waitForTheClock();
    const std::shared_ptr<const FaceIndex> index = c.live.Index();
    EXPECT_TRUE(oldIndex.expired());
    EXPECT_TRUE(oldRanked.expired());
    EXPECT_EQ(index->RunCount(), 1u);
    // The next search ranks the new index.
    EXPECT_EQ(&c.live.Ranked()->Index(), index.get());
}

TEST(LiveCollection, KeepsEachWhileItsFileStaysTheSame)
{
    Collection c;
    const auto index = c.live.Index();
    const auto ranked = c.live.Ranked();
    const auto bunruis = c.live.Bunruis();
    EXPECT_EQ(c.live.Index(), index);
    EXPECT_EQ(c.live.Ranked(), ranked);
    EXPECT_EQ(c.live.Bunruis(), bunruis);

    // A category file edited keeps the face index and its ranking.
    writeBytes(c.files.bunruiFile, "[Sections]\r\nB=\r\n[B]\r\nneko=\r\n");
    waitForTheClock();
    EXPECT_NE(c.live.Bunruis(), bunruis);
    EXPECT_EQ(c.live.Bunruis()->BunruiOf("neko"), "B");
    EXPECT_EQ(c.live.Index(), index);
    EXPECT_EQ(c.live.Ranked(), ranked);
}

// The settings name other files: the next use reads those.
TEST(LiveCollection, FollowsTheFilesTheSettingsNameNow)
{
    Collection c;
    ASSERT_EQ(c.live.Index()->RunCount(), 2u);
    c.files.kaoFile = c.dir.file("other.txt");
    writeBytes(c.files.kaoFile, "saru\t(@_@)\tn\r\n");
    std::vector<std::string> faces;
    c.live.ForEachKaoOf("saru", [&](std::string_view kao) { faces.emplace_back(kao); });
    EXPECT_EQ(faces, std::vector<std::string>{"(@_@)"});
    c.files.bunruiFile = c.dir.file("missing.bnr");
    EXPECT_EQ(c.live.Bunruis()->BunruiOf("neko"), "");
}

std::vector<std::string> rowsOf(const SortedReadings& readings)
{
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < readings.Count(); ++row)
        rows.emplace_back(readings.At(row));
    return rows;
}

// A category's readings: the section's keys as the store reads them (each
// once, in order: case ignored, then the bytes), sorted once and kept while
// the name and the file stay the same; what the settings or an edit change
// is read again, and the old readings are let go first.
TEST(LiveCollection, KeepsTheReadingsOfACategoryWhileItsFileAndNameStay)
{
    Collection c;
    writeBytes(
        c.files.bunruiFile,
        "[Sections]\r\nA=\r\nB=\r\n[A]\r\nneko=\r\nInu=\r\ninu=\r\nneko=x\r\n\r\nAri=\r\n[B]\r\nsaru=\r\n");
    const std::string other = c.dir.file("other.bnr");
    writeBytes(other, "[Sections]\r\nA=\r\n[A]\r\nkani=\r\n");
    waitForTheClock();
    const std::vector<std::string> inA{"Ari", "Inu", "inu", "neko"};
    std::shared_ptr<const SortedReadings> kept = c.live.ReadingsOf("A");
    ASSERT_EQ(rowsOf(*kept), inA);
    EXPECT_EQ(c.live.ReadingsOf("A"), kept);

    struct Change {
        const char* what;
        std::function<void()> make;
        const char* bunrui;
        std::vector<std::string> rows;
    };
    const std::vector<Change> changes{
        {"another name", [] {}, "B", {"saru"}},
        {"a name the file lacks", [] {}, "C", {}},
        {"the first name again", [] {}, "A", inA},
        {"the same size, other bytes",
         [&] {
             writeBytes(c.files.bunruiFile,
                        "[Sections]\r\nA=\r\nB=\r\n[A]\r\nneko=\r\nInu=\r\ninu=\r\nneko=x\r\n\r\nAru=\r\n[B]"
                        "\r\nsaru=\r\n");
         },
         "A",
         {"Aru", "Inu", "inu", "neko"}},
        {"the settings name another file", [&] { c.files.bunruiFile = other; }, "A", {"kani"}},
        {"a file that is missing", [&] { c.files.bunruiFile = c.dir.file("missing.bnr"); }, "A", {}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        std::weak_ptr<const SortedReadings> before = kept;
        change.make();
        kept.reset();
        kept = c.live.ReadingsOf(change.bunrui);
        EXPECT_TRUE(before.expired());
        EXPECT_EQ(rowsOf(*kept), change.rows);
        // Kept now, unless the file changed too late to tell.
        waitForTheClock();
        kept = c.live.ReadingsOf(change.bunrui);
        EXPECT_EQ(c.live.ReadingsOf(change.bunrui), kept);
    }
}

// A closed find bar holds no ranking; the next search makes it again, and
// the face index a click needs stays.
TEST(LiveCollection, ReleasingTheSearchFreesItsRankingOnly)
{
    Collection c;
    const auto index = c.live.Index();
    std::weak_ptr<const RankedReadings> ranked = c.live.Ranked();
    std::weak_ptr<const BunruiOfYomi> bunruis = c.live.Bunruis();
    c.live.ReleaseSearch();
    EXPECT_TRUE(ranked.expired());
    EXPECT_TRUE(bunruis.expired());
    EXPECT_EQ(c.live.Index(), index);
    const FaceSearch finder(c.live);
    const std::vector<FoundKao> found = finder.Find("neko", 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].face.kao, "(=^.^=)");
    EXPECT_EQ(found[0].bunrui, "A");
}

// Two front ends on one collection: each search sees the same files and
// one index serves both.
TEST(LiveCollection, ServesSearchesOnSeveralThreadsFromOneIndex)
{
    Collection c;
    const FaceSearch finder(c.live);
    std::vector<std::thread> threads;
    std::vector<std::size_t> counts(4);
    for (std::size_t i = 0; i < counts.size(); ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 50; ++n)
                counts[i] += finder.Find(i % 2 ? "neko" : "inu", 10).size();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counts, (std::vector<std::size_t>{50, 50, 50, 50}));
    EXPECT_EQ(c.live.Index().use_count(), 3); // the kept one, the ranking's and this
}

TEST(LiveCollection, TheFavouritesAndRecentFacesAreItsOwnFiles)
{
    Collection c;
    c.live.Recent().Add(Face::OfText("(=^.^=)", "neko", "neko"));
    c.live.Favorites().Add(Face::OfText("(U^w^)"));
    EXPECT_TRUE(exists(c.dir.file("recent")));
    EXPECT_TRUE(exists(c.dir.file("favorites")));
    EXPECT_EQ(c.live.Recent().Load().front().kao, "(=^.^=)");
    EXPECT_EQ(c.live.Favorites().Load().front().kao, "(U^w^)");
}

} // namespace
