/*
 * Checks the list of faces gathered for the input methods from a category file, a face file and
 * the favourites. Each test writes small files into a temporary folder, calls CollectFeedFaces and
 * compares the faces in order, each with its reading and category, and the count of those that
 * were not text.
 */
#include "core/feed/FeedFaces.h"

#include "core/io/FileError.h"
#include "tests/support/CollectionFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using Faces = std::vector<FeedFace>;

// Shift_JIS readings, faces and categories come as text, favourites first
// within their reading, the category list's order throughout.
TEST(FeedFaces, ShiftJisAsTextFavouritesFirst)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"ねこ科", {"ねこ"}}, {"ｶｵ", {"ｶｵ", "Smile"}}}));
    writeBytes(dir.file("k.txt"),
               imeText({{"ねこ", "(=^・^=)"},
                        {"Smile", "(^_^)"},
                        {"ねこ", "ﾆｬｰ"},
                        {"ｶｵ", "(・∀・)"},
                        {"ねこ", "=^_^="}}));
    // =^_^= stands last in the face file and moves to the front of ねこ. The second favourite has a
    // reading found in neither file, so it neither adds a face nor moves the (^_^) of Smile.
    const std::vector<Face> favorites{Face::OfText("=^_^=", "ねこ", sjis("ねこ")),
                                      Face::OfText("(^_^)", "いぬ", sjis("いぬ"))};
    const FeedFaces got = CollectFeedFaces(dir.file("k.bnr"), dir.file("k.txt"), FaceFormat::Ime, favorites);
    EXPECT_EQ(got.faces,
              (Faces{{"ねこ", "=^_^=", "ねこ科"},
                     {"ねこ", "(=^・^=)", "ねこ科"},
                     {"ねこ", "ﾆｬｰ", "ねこ科"},
                     {"ｶｵ", "(・∀・)", "ｶｵ"},
                     {"Smile", "(^_^)", "ｶｵ"}}));
    EXPECT_EQ(got.notText, 0u);
}

// A "Mozc" reading no category file can file comes last, under no
// category; a face that is not text is counted, not sent.
TEST(FeedFaces, UnfileableReadingsComeLastUnderNoCategory)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ねこ", "わ～い"}}}));
    // わ〜い and the category's わ～い differ in the wave character but match, and the category's
    // spelling comes out. The reading "unfiled" could be filed but is in no category, so its face
    // is dropped, and without being counted.
    writeBytes(dir.file("k.txt"),
               "ゔぁんぱいあ\t(◣◢)\n"
               "ねこ\tʕ•ᴥ•ʔ\n"
               "ねこ\tbad\xFF\n"
               "unfiled\tu\n"
               "わ〜い\tf2\n"
               "ゔぁんぱいあ\tv2\n");
    const FeedFaces got = CollectFeedFaces(dir.file("k.bnr"), dir.file("k.txt"), FaceFormat::Mozc, {});
    EXPECT_EQ(got.faces,
              (Faces{{"ねこ", "ʕ•ᴥ•ʔ", "A"},
                     {"わ～い", "f2", "A"},
                     {"ゔぁんぱいあ", "(◣◢)", ""},
                     {"ゔぁんぱいあ", "v2", ""}}));
    EXPECT_EQ(got.notText, 1u);
}

TEST(FeedFaces, AMissingFaceFileThrows)
{
    TempDir dir;
    writeBytes(dir.file("k.bnr"), bunruiText({{"A", {"ねこ"}}}));
    // A missing file must throw and not pass for a collection without faces.
    EXPECT_THROW(CollectFeedFaces(dir.file("k.bnr"), dir.file("none.txt"), FaceFormat::Ime, {}), FileError);
}

} // namespace
