// What showing a category of 100,000 readings costs, from
// TMainForm::LoadBunruiList to the faces of the first reading, next to the
// plain Qt work it cannot skip, measured in the same run.

#include "bench/BenchData.h"
#include "bench/BenchForms.h"
#include "bench/RatioReporter.h"
#include "core/bunrui/BunruiCollection.h"
#include "core/settings/Settings.h"
#include "ui/base/Application.h"
#include "ui/base/SjisCodec.h"
#include "ui/forms/Forms.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/ListBox.h"

#include <QCollator>
#include <QCoreApplication>
#include <QListWidget>
#include <QStringDecoder>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <numeric>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kReadings = 100000;

// The collator as the reading list sets it up.
QCollator readingCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Japanese, QLocale::Japan);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The files and what the windows must show for them.
struct Expected {
    const ReadingsFile* bunrui = nullptr;
    std::string kaoPath;
    std::vector<std::string> order; // the readings as the list must show them
    std::vector<std::string> faces; // of the first of them
    QString firstText;
};

Expected g_expected;

// The process's resident memory in bytes (VmRSS).
double residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// How much the first chain of loads in the process made it grow: the
// category list, the readings and the faces of the first, the face index
// among them (measured once, before any other benchmark runs).
double g_chainGrowth = 0;

// The readings sorted as the list sorts them: by the collator, ties by bytes.
std::vector<std::string> sortedReadings(const std::vector<std::string>& readings)
{
    const QCollator collator = readingCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(readings.size());
    for (const std::string& bytes : readings)
        keys.push_back(collator.sortKey(SjisCodec::decode(bytes)));
    std::vector<std::size_t> order(readings.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : readings[a] < readings[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(readings.size());
    for (std::size_t i : order)
        sorted.push_back(readings[i]);
    return sorted;
}

// A small face file: five faces for the first reading in the list's order,
// among the faces of a few hundred other readings.
void writeKaoFile()
{
    static const char* const faces[] = {"(^_^)",
                                        "(*^o^*)",
                                        "\x81\x52(\x81\x4C\x81\x5B\x81\x4D)\x83\x6D",
                                        "(T_T)",
                                        "(\x81\x45\x83\xD6\x81\x45)"};
    const std::vector<std::string>& order = g_expected.order;
    std::mt19937 rng(7);
    std::string out = "; bench faces\r\n";
    for (int i = 0; i < 300; ++i) {
        const std::string& yomi = order[1 + rng() % (order.size() - 1)];
        out.append(yomi).append("\t").append(faces[rng() % 5]).append("\t\x8A\xE7\x95\xB6\x8E\x9A\r\n");
        if (i == 150) {
            for (const char* face : faces) {
                out.append(order.front()).append("\t").append(face).append("\t\x8A\xE7\x95\xB6\x8E\x9A\r\n");
                g_expected.faces.emplace_back(face);
            }
        }
    }
    g_expected.kaoPath = BenchData::instance().file("kao-small.txt");
    replaceDurably(g_expected.kaoPath, out);
}

void prepareFiles()
{
    g_expected.bunrui = &BenchData::instance().readingsFile(kReadings);
    g_expected.order = sortedReadings(g_expected.bunrui->readings);
    g_expected.firstText = SjisCodec::decode(g_expected.order.front());
    writeKaoFile();
}

// The forms in the order main creates them, on the generated files.
void createForms(const std::string& bunruiFile)
{
    BunruiFile = bunruiFile;
    KaoFile = g_expected.kaoPath;
    FepKind = "IME";
    CreateBenchForms();
    MainForm->show();
    MainForm->activateWindow();
    QCoreApplication::processEvents();
}

// Lets the lists lay out and paint what the last iteration put in them,
// with the timer paused.
void settle(benchmark::State& state)
{
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

std::vector<std::string> entryBytes(const TListBox* list)
{
    std::vector<std::string> bytes;
    for (int i = 0; i < list->count(); ++i)
        bytes.push_back(list->bytesAt(i));
    return bytes;
}

// Quick check after every iteration: the counts, both ends of the reading
// list and the faces shown.
bool chainShowsFaces()
{
    const TListBox* yomi = MainForm->YomiLB;
    return MainForm->BunruiLB->count() == static_cast<int>(g_expected.bunrui->categories.size())
           && yomi->count() == kReadings && yomi->bytesAt(0) == g_expected.order.front()
           && yomi->bytesAt(kReadings - 1) == g_expected.order.back()
           && entryBytes(MainForm->KaoLB) == g_expected.faces;
}

// The whole reading list, bytes and text, row by row; once per run.
bool chainShowsEveryReading()
{
    const TListBox* yomi = MainForm->YomiLB;
    if (entryBytes(yomi) != g_expected.order)
        return false;
    for (int i = 0; i < yomi->count(); ++i) {
        if (yomi->text(i) != SjisCodec::decode(g_expected.order[static_cast<std::size_t>(i)]))
            return false;
    }
    return true;
}

// A click on the first category as the program makes it: read the category
// list, show it, read the first category's readings, sort and show them,
// select the first and show its faces.
void LoadBunruiListToFaces(benchmark::State& state)
{
    try {
        MainForm->LoadBunruiList(g_expected.bunrui->path);
        if (!chainShowsFaces() || !chainShowsEveryReading()) {
            state.SkipWithError("the lists do not show the file");
            return;
        }
        QCoreApplication::processEvents();
        for (auto _ : state) {
            MainForm->LoadBunruiList(g_expected.bunrui->path);
            if (!chainShowsFaces()) {
                state.SkipWithError("the lists do not show the file");
                break;
            }
            settle(state);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.counters["rss_growth_MB"] = g_chainGrowth / (1024 * 1024);
    state.SetItemsProcessed(state.iterations() * kReadings);
}

// The same chain after each change of the category file (its times moved
// on, its text the same), so nothing read from it before stands.
void LoadBunruiListToFacesAfterChange(benchmark::State& state)
{
    try {
        timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        for (auto _ : state) {
            state.PauseTiming();
            times[1].tv_sec += 1;
            if (::utimensat(AT_FDCWD, g_expected.bunrui->path.c_str(), times, 0) != 0) {
                state.SkipWithError("the category file's times cannot be moved");
                break;
            }
            state.ResumeTiming();
            MainForm->LoadBunruiList(g_expected.bunrui->path);
            if (!chainShowsFaces()) {
                state.SkipWithError("the lists do not show the file");
                break;
            }
            settle(state);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations() * kReadings);
}

// The readings of the first category as text, straight from the file bytes.
void readingTexts(const std::string& content, const std::string& section, QStringList& texts)
{
    QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
    texts.clear();
    const std::string header = "\r\n[" + section + "]\r\n";
    std::size_t pos = content.find(header);
    if (pos == std::string::npos)
        return;
    pos += header.size();
    while (pos < content.size() && content[pos] != '[') {
        std::size_t end = content.find("\r\n", pos);
        if (end == std::string::npos)
            end = content.size();
        const std::size_t eq = content.find('=', pos);
        if (eq < end)
            texts.push_back(
                decoder.decode(QByteArrayView(content.data() + pos, static_cast<qsizetype>(eq - pos))));
        pos = end + 2;
    }
}

// The floor: read the file, take the readings out as text, sort them with
// the same collator and fill a plain list widget of the same size.
void PlainReadSortFill(benchmark::State& state)
{
    QListWidget list;
    list.resize(MainForm->YomiLB->size());
    list.show();
    std::string content;
    QStringList texts;
    QStringList sorted;
    const QCollator check = readingCollator();
    const auto run = [&] {
        readWhole(g_expected.bunrui->path, content);
        readingTexts(content, g_expected.bunrui->categories.front(), texts);
        const QCollator collator = readingCollator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(static_cast<std::size_t>(texts.size()));
        for (const QString& text : texts)
            keys.push_back(collator.sortKey(text));
        std::vector<std::size_t> order(keys.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return keys[a].compare(keys[b]) < 0;
        });
        sorted.clear();
        sorted.reserve(texts.size());
        for (std::size_t i : order)
            sorted.push_back(texts[static_cast<qsizetype>(i)]);
        list.clear();
        list.addItems(sorted);
        return list.count() == kReadings && check.compare(list.item(0)->text(), g_expected.firstText) == 0;
    };
    try {
        // Once in full: the same readings in an order the collator agrees with.
        bool same = run();
        for (int i = 0; same && i < list.count(); ++i)
            same = check.compare(list.item(i)->text(), SjisCodec::decode(g_expected.order[i])) == 0;
        if (!same) {
            state.SkipWithError("the plain list does not hold the readings in order");
            return;
        }
        QCoreApplication::processEvents();
        for (auto _ : state) {
            if (!run()) {
                state.SkipWithError("the plain list does not hold the readings in order");
                break;
            }
            settle(state);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations() * kReadings);
}

// The floor of the chain: read both files whole, take the readings out as
// text (one decoder), sort them by one collator's sort keys and fill a
// plain list widget of uniform rows, as the reading list's rows are.
void LoadFloor(benchmark::State& state)
{
    QListWidget list;
    list.setUniformItemSizes(true);
    list.resize(MainForm->YomiLB->size());
    list.show();
    std::string content;
    std::string faces;
    QStringList texts;
    QStringList sorted;
    const QCollator check = readingCollator();
    const auto run = [&] {
        readWhole(g_expected.bunrui->path, content);
        readWhole(g_expected.kaoPath, faces);
        readingTexts(content, g_expected.bunrui->categories.front(), texts);
        const QCollator collator = readingCollator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(static_cast<std::size_t>(texts.size()));
        for (const QString& text : texts)
            keys.push_back(collator.sortKey(text));
        std::vector<std::uint32_t> order(keys.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return keys[a].compare(keys[b]) < 0;
        });
        sorted.clear();
        sorted.reserve(texts.size());
        for (std::uint32_t i : order)
            sorted.push_back(texts[static_cast<qsizetype>(i)]);
        list.clear();
        list.addItems(sorted);
        return list.count() == kReadings && !faces.empty()
               && check.compare(list.item(0)->text(), g_expected.firstText) == 0;
    };
    try {
        // Once in full: the same readings in an order the collator agrees with.
        bool same = run();
        for (int i = 0; same && i < list.count(); ++i)
            same = check.compare(list.item(i)->text(), SjisCodec::decode(g_expected.order[i])) == 0;
        if (!same) {
            state.SkipWithError("the plain list does not hold the readings in order");
            return;
        }
        QCoreApplication::processEvents();
        for (auto _ : state) {
            if (!run()) {
                state.SkipWithError("the plain list does not hold the readings in order");
                break;
            }
            settle(state);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations() * kReadings);
}

// The collection the program comes with, copied from data/, named by the
// settings while it lives; the generated files after.
class DefaultCollection
{
public:
    DefaultCollection()
        : m_savedBunrui(BunruiFile)
        , m_savedKao(KaoFile)
    {
        BenchData& data = BenchData::instance();
        bunrui = data.file("Kao.bnr");
        replaceDurably(bunrui, readFileBytes(NIKORIBA_SOURCE_DIR "/data/Kao.bnr"));
        const std::string kao = data.file("Kao.txt");
        replaceDurably(kao, readFileBytes(NIKORIBA_SOURCE_DIR "/data/Kao.txt"));
        // The reading list reads the file the settings name.
        BunruiFile = bunrui;
        KaoFile = kao;
        bunruis = static_cast<int>(BunruiCollection(bunrui).Bunruis().size());
        unfiled = BunruiCollection(bunrui).CountUnfiledYomi(KaoFile, KaoFormat());
    }
    ~DefaultCollection()
    {
        BunruiFile = m_savedBunrui;
        KaoFile = m_savedKao;
    }

    // The lists show the collection, and the count is what it was.
    bool shown(bool count) const
    {
        return bunruis > 0 && MainForm->BunruiLB->count() == bunruis && MainForm->YomiLB->count() > 0
               && MainForm->KaoLB->count() > 0
               && (!count || BunruiCollection(bunrui).CountUnfiledYomi(KaoFile, KaoFormat()) == unfiled);
    }

    std::string bunrui;
    int bunruis = 0;
    std::size_t unfiled = 0;

private:
    std::string m_savedBunrui;
    std::string m_savedKao;
};

// The lists loaded as at the start on the default collection, and with
// count the menu's hint besides: how many readings no category holds.
void runDefaultLoad(benchmark::State& state, bool count)
{
    try {
        const DefaultCollection collection;
        QCoreApplication::processEvents();
        for (auto _ : state) {
            MainForm->LoadBunruiList(collection.bunrui);
            if (!collection.shown(count)) {
                state.SkipWithError("the lists do not show the default collection");
                break;
            }
            settle(state);
        }
        state.counters["unfiled"] = static_cast<double>(collection.unfiled);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void DefaultLoadBunruiList(benchmark::State& state)
{
    runDefaultLoad(state, false);
}

void DefaultLoadBunruiListAndCount(benchmark::State& state)
{
    runDefaultLoad(state, true);
}

// The start of the forms as main makes it, on the default collection: the
// forms made, the main window shown, activated and its lists loaded; with
// count, the hint besides. Without the process's and Qt's own start, so the
// ratio of the two is above what the hint adds to a start.
void runDefaultStart(benchmark::State& state, bool count)
{
    try {
        {
            const DefaultCollection collection;
            for (auto _ : state) {
                DestroyForms();
                CreateBenchForms();
                MainForm->show();
                MainForm->activateWindow();
                QCoreApplication::processEvents();
                if (!collection.shown(count)) {
                    state.SkipWithError("the lists do not show the default collection");
                    break;
                }
            }
            state.counters["unfiled"] = static_cast<double>(collection.unfiled);
        }
        // The other benchmarks find the forms as they were made at first.
        DestroyForms();
        createForms(g_expected.bunrui->path);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void DefaultStart(benchmark::State& state)
{
    runDefaultStart(state, false);
}

void DefaultStartAndCount(benchmark::State& state)
{
    runDefaultStart(state, true);
}

} // namespace

BENCHMARK(PlainReadSortFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadBunruiListToFaces)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadBunruiListToFacesAfterChange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DefaultLoadBunruiList)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DefaultLoadBunruiListAndCount)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DefaultStart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DefaultStartAndCount)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Runs without a display, as the widget tests do.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // No settings of the user are read or written.
    ::setenv("XDG_CONFIG_HOME", BenchData::instance().file("config").c_str(), 1);

    Application application(argc, argv);
    Application::InstallFont();
    application.InstallTranslations();
    try {
        prepareFiles();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ui_bench: %s\n", e.what());
        return 1;
    }
    // The forms first shown on no categories, then the chain once; what
    // earlier work freed goes back to the system before.
    const std::string empty = BenchData::instance().file("empty.bnr");
    replaceDurably(empty, "");
    createForms(empty);
    ::malloc_trim(0);
    const double before = residentBytes();
    BunruiFile = g_expected.bunrui->path;
    MainForm->LoadBunruiList(g_expected.bunrui->path);
    QCoreApplication::processEvents();
    g_chainGrowth = residentBytes() - before;

    const std::vector<Ratio> ratios = {
        {"LoadBunruiList to faces / plain read, sort, fill",
         "LoadBunruiListToFaces",
         "PlainReadSortFill",
         1.3},
        {"LoadBunruiList to faces / load floor", "LoadBunruiListToFaces", "LoadFloor", 1.5},
        {"LoadBunruiList to faces, category file changed / load floor",
         "LoadBunruiListToFacesAfterChange",
         "LoadFloor",
         1.5},
        {"default collection: LoadBunruiList and unfiled count / LoadBunruiList",
         "DefaultLoadBunruiListAndCount",
         "DefaultLoadBunruiList"},
        {"default collection: forms' start and unfiled count / forms' start",
         "DefaultStartAndCount",
         "DefaultStart",
         1.2},
    };
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter(), ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    DestroyForms();
    return reporter.anyError() ? 1 : 0;
}
