// The reading list's decoding and sorting, held against the plain way of
// doing each: Qt's decoder for every entry, and every entry decoded,
// keyed and sorted by the collator, ties by bytes.
#include "core/collection/SortedReadings.h"
#include "ui/base/SjisCodec.h"
#include "ui/widgets/ListBox.h"

#include <QCollator>
#include <QStringDecoder>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Bytes of every kind a category file may hold: kana, kanji, ASCII in both
// cases, half-width katakana, the long vowel mark, NEC and IBM extensions,
// user-defined characters, and bytes that do not decode (a lone lead byte,
// a bad trail byte, undefined single bytes, Ctrl-Z).
const std::vector<std::string> kPieces{"\x82\xA0", "\x82\xA9", "\x82\xF1", "\x83\x41", "\x83\x94", "\x81\x5B",
                                       "\x8A\xE7", "\x95\xB6", "a",        "A",        "b",        "B",
                                       "z",        "0",        " ",        "\xB1",     "\xDF",     "\x87\x40",
                                       "\xFA\x40", "\xF0\x40", "\x83",     "\x81\x7F", "\x80",     "\xA0",
                                       "\xFD",     "\x1A"};

std::string randomEntry(std::mt19937& random, std::size_t maxPieces)
{
    std::string bytes;
    const std::size_t count = random() % (maxPieces + 1);
    for (std::size_t i = 0; i < count; ++i)
        bytes += kPieces[random() % kPieces.size()];
    return bytes;
}

TEST(SjisCodec, DecodesEachStringAloneAndAsQtDoes)
{
    // One after another and then backwards, so that what one string leaves
    // in the converter (an error, a cut-off lead byte) would show in the
    // next. Where Qt's decoder finds no error, both must read alike.
    std::mt19937 random(31);
    std::vector<std::string> entries;
    std::vector<QString> texts;
    for (int i = 0; i < 20000; ++i) {
        entries.push_back(randomEntry(random, 6));
        texts.push_back(SjisCodec::decode(entries.back()));
    }
    for (std::size_t i = entries.size(); i-- > 0;) {
        const std::string& bytes = entries[i];
        ASSERT_EQ(SjisCodec::decode(bytes), texts[i]) << testing::PrintToString(bytes);
        QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
        const QString qt = decoder.decode(QByteArrayView(bytes));
        if (decoder.hasError())
            ASSERT_TRUE(texts[i].contains(QChar::ReplacementCharacter)) << testing::PrintToString(bytes);
        else
            ASSERT_EQ(texts[i], qt) << testing::PrintToString(bytes);
    }
}

// The order the list must show: by the collator set up as the list sets it
// up, ties by bytes.
std::vector<std::string> sortedPlainly(const std::vector<std::string>& entries)
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Japanese, QLocale::Japan);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::string> sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
        const int byText = collator.compare(SjisCodec::decode(a), SjisCodec::decode(b));
        return byText != 0 ? byText < 0 : a < b;
    });
    return sorted;
}

void expectShows(const TListBox& list, const std::vector<std::string>& sorted)
{
    ASSERT_EQ(list.count(), static_cast<int>(sorted.size()));
    for (int row = 0; row < list.count(); ++row) {
        const std::string& bytes = sorted[static_cast<std::size_t>(row)];
        ASSERT_EQ(list.bytesAt(row), bytes) << "row " << row;
        ASSERT_EQ(list.text(row), SjisCodec::decode(bytes)) << "row " << row;
    }
}

TEST(ReadingList, FillSortedShowsEveryEntryInCollatorOrderThenByBytes)
{
    TListBox list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    std::mt19937 random(57);
    for (const std::size_t count : {0, 1, 2, 40, 3000}) {
        std::vector<std::string> entries;
        for (std::size_t i = 0; i < count; ++i) {
            // Some entries twice, and many that differ in letter case only.
            if (i > 0 && random() % 20 == 0)
                entries.push_back(entries[random() % entries.size()]);
            else
                entries.push_back(randomEntry(random, 4));
        }
        list.fillSorted(entries);
        SCOPED_TRACE(testing::Message() << count << " entries");
        expectShows(list, sortedPlainly(entries));
        EXPECT_TRUE(list.selectedRowList().empty());
    }
}

// More kana than kPieces: both kinds, small ones, voiced and half-voiced
// marks, half-width ones with their marks, the iteration marks, and letters
// of other scripts in both cases.
const std::vector<std::string> kKana{"\x82\xA0", "\x82\x9F", "\x82\xA9", "\x82\xAA", "\x82\xCD", "\x82\xCE",
                                     "\x82\xCF", "\x82\xC1", "\x82\xC2", "\x83\x41", "\x83\x40", "\x83\x4A",
                                     "\x83\x4B", "\x83\x6E", "\x83\x6F", "\x83\x70", "\x83\x62", "\x83\x63",
                                     "\x81\x5B", "\x81\x54", "\x81\x55", "\x81\x52", "\x81\x53", "\xB1",
                                     "\xB6",     "\xDE",     "\xDF",     "\xCA",     "\x83\x9F", "\x83\xBF",
                                     "\x84\x40", "\x84\x70", "\x82\x60", "\x82\x81", "\x81\x40", "-"};

// The order the collection keeps a category's readings in is the one the
// list sorted in with QCollator, in each locale the program may run in.
TEST(ReadingList, TheCollectionsOrderIsTheCollatorsInEveryLocale)
{
    const QLocale saved;
    std::mt19937 random(73);
    for (const char* name : {"ja_JP", "en_US", "de_DE", "sv_SE", "zh_CN", "C"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        std::vector<std::string> entries;
        for (int i = 0; i < 6000; ++i) {
            std::string bytes = random() % 4 == 0 ? randomEntry(random, 4) : std::string();
            const std::size_t kana = 1 + random() % 5;
            for (std::size_t k = 0; k < kana; ++k)
                bytes += kKana[random() % kKana.size()];
            if (random() % 10 == 0)
                bytes += kPieces[random() % kPieces.size()];
            entries.push_back(bytes);
        }
        const SortedReadings readings(entries, QLocale().name().toStdString());
        const std::vector<std::string> sorted = sortedPlainly(entries);
        ASSERT_EQ(readings.Count(), sorted.size()) << name;
        for (std::size_t row = 0; row < sorted.size(); ++row)
            ASSERT_EQ(readings.At(row), sorted[row]) << name << ", row " << row;
    }
    QLocale::setDefault(saved);
}

TEST(ReadingList, FillSortedReplacesWhatTheListHeld)
{
    TListBox list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.fillSorted({"\x82\xA9", "\x82\xA0", "b", "B"});
    list.setItemIndex(1);
    list.setSelected(1, true);
    const std::vector<std::string> next{"\x83\x41", "a", "A", "\x83"};
    list.fillSorted(next);
    expectShows(list, sortedPlainly(next));
    EXPECT_TRUE(list.selectedRowList().empty());
}

// What the list shows after taking rows out: the bytes row by row, the
// selected rows and the current one.
struct Shown {
    std::vector<std::string> bytes;
    std::vector<int> selected;
    int current = -1;
    bool operator==(const Shown&) const = default;
};

Shown shown(const TListBox& list)
{
    Shown result;
    for (int row = 0; row < list.count(); ++row)
        result.bytes.push_back(list.bytesAt(row));
    result.selected = list.selectedRowList();
    result.current = list.currentIndex().isValid() ? list.currentIndex().row() : -1;
    return result;
}

void PrintTo(const Shown& s, std::ostream* out)
{
    *out << s.bytes.size() << " rows, selected " << testing::PrintToString(s.selected) << ", current "
         << s.current;
}

TEST(ReadingList, DeleteRowsLeavesWhatTakingEachRunOutInPlaceLeaves)
{
    // Against the model's own removal, a run at a time from the last up:
    // the same rows left, the same ones selected and the same current row,
    // wherever the runs are and whatever the selection and current row.
    TListBox list;
    TListBox plain;
    for (TListBox* each : {&list, &plain}) {
        each->setSelectionMode(QAbstractItemView::ExtendedSelection);
        each->resize(200, 120);
        each->show();
    }
    std::mt19937 random(91);
    for (int round = 0; round < 400; ++round) {
        const int count = 1 + static_cast<int>(random() % (round % 4 == 0 ? 8 : 300));
        std::vector<std::string> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back("r" + std::to_string(i));
        // A few runs, mostly short, some at either end, sometimes all rows.
        std::vector<int> rows;
        const int runs = 1 + static_cast<int>(random() % 4);
        for (int r = 0; r < runs; ++r) {
            const int length
                = 1 + static_cast<int>(random() % std::max(1, count / (random() % 3 == 0 ? 1 : 8)));
            const int where = random() % 4;
            const int first = where == 0   ? 0
                              : where == 1 ? std::max(0, count - length)
                                           : static_cast<int>(random() % static_cast<unsigned>(count));
            for (int row = first; row < std::min(count, first + length); ++row)
                rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        const int current = static_cast<int>(random() % static_cast<unsigned>(count + 1)) - 1;
        std::vector<int> selected;
        for (int row = 0; row < count; ++row) {
            if (random() % 3 == 0)
                selected.push_back(row);
        }
        for (TListBox* each : {&list, &plain}) {
            each->setEntries(entries);
            for (const int row : selected)
                each->setSelected(row, true);
            if (current >= 0)
                each->setItemIndex(current);
        }
        ASSERT_EQ(shown(list), shown(plain));
        list.deleteRows(rows);
        for (std::size_t end = rows.size(); end > 0;) {
            std::size_t start = end - 1;
            while (start > 0 && rows[start - 1] == rows[start] - 1)
                --start;
            plain.model()->removeRows(rows[start], static_cast<int>(end - start));
            end = start;
        }
        ASSERT_EQ(list.count(), count - static_cast<int>(rows.size()));
        ASSERT_EQ(shown(list), shown(plain)) << "round " << round << ": " << count << " rows, taken out "
                                             << testing::PrintToString(rows) << ", current " << current;
    }
}

// Rows taken out of a list showing the collection's readings leave those
// readings as they are, for another list showing them and for the next
// showing; the list shows what is left, text and bytes alike.
TEST(ReadingList, RowsTakenOutOfSharedReadingsLeaveThemAsTheyAre)
{
    std::vector<std::string> entries;
    for (int i = 0; i < 50; ++i)
        entries.push_back("r" + std::to_string(100 + i));
    const auto readings = std::make_shared<const SortedReadings>(entries, "ja_JP");
    TListBox list;
    TListBox other;
    for (TListBox* each : {&list, &other}) {
        each->setSelectionMode(QAbstractItemView::ExtendedSelection);
        each->showReadings(readings);
    }
    list.deleteRows({0, 1, 10, 11, 12, 49});
    std::vector<std::string> left;
    for (int i = 0; i < 50; ++i) {
        if (i > 1 && (i < 10 || i > 12) && i != 49)
            left.push_back(entries[static_cast<std::size_t>(i)]);
    }
    expectShows(list, left);
    expectShows(other, entries);
    ASSERT_EQ(readings->Count(), entries.size());
    for (std::size_t row = 0; row < entries.size(); ++row)
        EXPECT_EQ(readings->At(row), entries[row]);
    // An entry added after is the list's own; the readings stay shared.
    list.addBytes("\x82\xA0");
    left.push_back("\x82\xA0");
    expectShows(list, left);
    list.showReadings(readings);
    expectShows(list, entries);
}

} // namespace
