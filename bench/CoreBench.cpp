// What a click on a reading and a change to a category file cost, each next
// to the plain file operation it cannot beat, measured in the same run.

#include "bench/BenchData.h"
#include "bench/RatioReporter.h"
#include "core/bunrui/BunruiCollection.h"
#include "core/collection/LiveCollection.h"
#include "core/ini/IniFile.h"
#include "core/kaofile/CommonUtil.h"
#include "core/kaofile/FaceIndex.h"
#include "core/kaofile/TextFileReader.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

const std::string kFepKind = "IME";
constexpr FaceFormat kFormat = FaceFormat::Ime;

// Checks the faces a lookup passes on against the generated ones.
class FaceCheck
{
public:
    explicit FaceCheck(const FaceFile& file)
        : m_expected(file.faces)
    {
    }

    void reset() { m_found = m_matched = 0; }

    void add(const std::string& kao)
    {
        if (m_found < m_expected.size() && kao == m_expected[m_found])
            ++m_matched;
        ++m_found;
    }

    bool ok() const { return m_found == m_expected.size() && m_matched == m_found; }

private:
    const std::vector<std::string>& m_expected;
    std::size_t m_found = 0;
    std::size_t m_matched = 0;
};

void failLookup(benchmark::State& state)
{
    state.SkipWithError("the lookup did not return the faces of the reading");
}

// Moves the file's modification time on, as an edit would.
void touch(const std::string& path)
{
    timespec times[2] = {{0, UTIME_OMIT}, {}};
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A click on a reading. afterChange: the file changed before each one, so
// the click checks the file, builds the index and looks the reading up;
// else the index is built once, before, and only checked and looked in.
void runLookup(benchmark::State& state, const FaceFile& file, FaceFormat format, bool afterChange)
{
    FaceCheck check(file);
    const std::function<void(std::string_view)> addKao
        = [&](std::string_view kao) { check.add(std::string(kao)); };
    try {
        LiveCollection collection(LiveCollection::Files{file.path, format, {}}, "ja_JP");
        const auto index = collection.Index();
        state.counters["index_per_file"]
            = static_cast<double>(index->MemoryBytes()) / static_cast<double>(file.bytes);
        for (auto _ : state) {
            if (afterChange)
                touch(file.path);
            check.reset();
            collection.ForEachKaoOf(file.yomi, addKao);
            if (!check.ok()) {
                failLookup(state);
                break;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}

const FaceFile& imeFile(benchmark::State& state)
{
    return BenchData::instance().faceFile(static_cast<int>(state.range(0)));
}

// The same entries in a "Mozc" file: UTF-8, so more bytes, and each reading
// converted to its filed form as the index is built.
const FaceFile& mozcFile(benchmark::State& state)
{
    return BenchData::instance().mozcFaceFile(static_cast<int>(state.range(0)));
}

void FaceLookup(benchmark::State& state)
{
    runLookup(state, imeFile(state), kFormat, false);
}

void FaceLookupAfterChange(benchmark::State& state)
{
    runLookup(state, imeFile(state), kFormat, true);
}

void MozcFaceLookup(benchmark::State& state)
{
    runLookup(state, mozcFile(state), FaceFormat::Mozc, false);
}

void MozcFaceLookupAfterChange(benchmark::State& state)
{
    runLookup(state, mozcFile(state), FaceFormat::Mozc, true);
}

// The floor: the same bytes read into a reused 1 MiB block, nothing else.
void runPlainRead(benchmark::State& state, const FaceFile& file)
{
    std::vector<char> block(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError(std::system_category().message(errno).c_str());
            break;
        }
        std::uint64_t total = 0;
        ssize_t n;
        while ((n = ::read(fd, block.data(), block.size())) > 0) {
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
            total += static_cast<std::uint64_t>(n);
        }
        ::close(fd);
        if (n < 0 || total != file.bytes) {
            state.SkipWithError("the file was not read whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}

void PlainRead(benchmark::State& state)
{
    runPlainRead(state, BenchData::instance().faceFile(static_cast<int>(state.range(0))));
}

void MozcPlainRead(benchmark::State& state)
{
    runPlainRead(state, BenchData::instance().mozcFaceFile(static_cast<int>(state.range(0))));
}

// A category file benchmark's file: before each iteration it is compared with
// what the last iteration should have left (read whole), then the original is
// put back durably, so nothing of the last iteration is left to flush.
class CategoryRound
{
public:
    CategoryRound(std::string path, const std::string& original, std::string expected)
        : m_path(std::move(path))
        , m_original(original)
        , m_expected(std::move(expected))
    {
        replaceDurably(m_path, m_original);
    }

    const std::string& path() const { return m_path; }

    // False when the last iteration left the wrong content.
    bool restore()
    {
        if (m_ran) {
            readWhole(m_path, m_check);
            if (m_check != m_expected)
                return false;
        }
        replaceDurably(m_path, m_original);
        m_ran = true;
        return true;
    }

    bool finalCheck()
    {
        readWhole(m_path, m_check);
        return !m_ran || m_check == m_expected;
    }

private:
    std::string m_path;
    const std::string& m_original;
    std::string m_expected;
    std::string m_check;
    bool m_ran = false;
};

std::string keyLine(const std::string& key)
{
    return key + "=\r\n";
}

// Makes sure the lock file exists, as it does after the first change in use.
void createLock(const std::string& path, const CategoryFile& category)
{
    TIniFile(path).WriteString(category.section, category.newKey, "");
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One new reading added to a category of 10,000, and the floor for the same
// durability: read the file whole, write it to a new file beside the target,
// fsync, rename over the target. Both benchmarks run both steps in every
// iteration, so the disk sees the same traffic, and each times only its own.
class WriteOrCopy
{
public:
    WriteOrCopy()
        : m_category(BenchData::instance().categoryFile())
        , m_write(BenchData::instance().file("write-one.bnr"), m_category.content,
                  m_category.content + keyLine(m_category.newKey))
        , m_copy(BenchData::instance().file("copy-target.bnr"), m_category.content, m_category.content)
        , m_source(BenchData::instance().file("copy-source.bnr"))
        , m_ini(m_write.path())
    {
        replaceDurably(m_source, m_category.content);
        createLock(m_write.path(), m_category);
    }

    // Seconds of each step; false when a file was left wrong.
    bool iteration(double& writeSeconds, double& copySeconds)
    {
        if (!m_write.restore())
            return false;
        auto start = std::chrono::steady_clock::now();
        m_ini.WriteString(m_category.section, m_category.newKey, "");
        writeSeconds = secondsSince(start);

        if (!m_copy.restore())
            return false;
        start = std::chrono::steady_clock::now();
        readWhole(m_source, m_buffer);
        replaceDurably(m_copy.path(), m_buffer);
        copySeconds = secondsSince(start);
        return true;
    }

    bool finalCheck() { return m_write.finalCheck() && m_copy.finalCheck(); }
    std::size_t bytes() const { return m_category.content.size(); }

private:
    const CategoryFile& m_category;
    CategoryRound m_write;
    CategoryRound m_copy;
    std::string m_source;
    TIniFile m_ini;
    std::string m_buffer;
};

void runWriteOrCopy(benchmark::State& state, bool timeWrite)
{
    std::size_t bytes = 0;
    std::vector<double> samples;
    try {
        WriteOrCopy bench;
        bytes = bench.bytes();
        for (auto _ : state) {
            double writeSeconds = 0;
            double copySeconds = 0;
            if (!bench.iteration(writeSeconds, copySeconds)) {
                state.SkipWithError("the file does not hold what was written");
                break;
            }
            const double seconds = timeWrite ? writeSeconds : copySeconds;
            state.SetIterationTime(seconds);
            samples.push_back(seconds);
        }
        if (!state.error_occurred() && !bench.finalCheck())
            state.SkipWithError("the file does not hold what was written");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // The time shown is the mean, which a few fsync stalls can double; the
    // median of the single calls shows the usual cost.
    if (!samples.empty()) {
        std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
        state.counters["median_ms"] = samples[samples.size() / 2] * 1e3;
    }
}

void IniWriteString(benchmark::State& state)
{
    runWriteOrCopy(state, true);
}

void IniPlainCopy(benchmark::State& state)
{
    runWriteOrCopy(state, false);
}

// Distinct new readings one after another: each call rewrites the file.
void IniWriteStringBurst(benchmark::State& state)
{
    BenchData& data = BenchData::instance();
    const CategoryFile& category = data.categoryFile();
    const auto count = static_cast<std::size_t>(state.range(0));
    if (count > category.burstKeys.size()) {
        state.SkipWithError("not enough new readings generated");
        return;
    }
    const std::string path = data.file("write-burst.bnr");
    std::string expected = category.content;
    for (std::size_t i = 0; i < count; ++i)
        expected += keyLine(category.burstKeys[i]);
    try {
        CategoryRound round(path, category.content, expected);
        createLock(path, category);
        TIniFile ini(path);
        for (auto _ : state) {
            state.PauseTiming();
            if (!round.restore()) {
                state.SkipWithError("the file does not hold what was written");
                break;
            }
            state.ResumeTiming();
            for (std::size_t i = 0; i < count; ++i)
                ini.WriteString(category.section, category.burstKeys[i], "");
        }
        if (!state.error_occurred() && !round.finalCheck())
            state.SkipWithError("the file does not hold what was written");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

// How many distinct readings of an "IME" face file no category of the
// category file holds, line by line: the check of the count.
std::size_t unfiledByLines(const std::string& kaoPath, const std::string& bunruiPath)
{
    const TIniFile ini(bunruiPath);
    std::vector<std::string> bunruis;
    ini.ReadSection(BunruiListSection, bunruis);
    bunruis.emplace_back(SonotaBunrui);
    std::unordered_set<std::string> seen;
    for (const std::string& bunrui : bunruis) {
        std::vector<std::string> keys;
        ini.ReadSection(bunrui, keys);
        seen.insert(keys.begin(), keys.end());
    }
    TextFileReader reader(kaoPath);
    std::string yomi;
    std::string kao;
    std::size_t unfiled = 0;
    while (!reader.eof()) {
        if (ParseKaoLineView(kFormat, reader.readLine(), yomi, kao) == OtherLine && seen.insert(yomi).second)
            ++unfiled;
    }
    return unfiled;
}

// The bench category file on disk, and how many readings of the face file
// of that many lines it does not hold.
struct UnfiledFiles {
    std::string bunrui;
    std::size_t expected = 0;
};

const UnfiledFiles& unfiledFiles(int entryLines)
{
    static std::vector<std::pair<int, UnfiledFiles>> made;
    for (const auto& [lines, files] : made) {
        if (lines == entryLines)
            return files;
    }
    BenchData& data = BenchData::instance();
    UnfiledFiles files;
    files.bunrui = data.file("unfiled.bnr");
    replaceDurably(files.bunrui, data.categoryFile().content);
    files.expected = unfiledByLines(data.faceFile(entryLines).path, files.bunrui);
    made.emplace_back(entryLines, files);
    return made.back().second;
}

void runUnfiledCount(benchmark::State& state, const FaceFile& file, const std::string& fepKind)
{
    try {
        const UnfiledFiles& files = unfiledFiles(static_cast<int>(state.range(0)));
        const BunruiCollection collection(files.bunrui);
        for (auto _ : state) {
            if (collection.CountUnfiledYomi(file.path, FaceFormatOf(fepKind)) != files.expected) {
                state.SkipWithError("the count is not that of the readings no category holds");
                break;
            }
        }
        state.counters["unfiled"] = static_cast<double>(files.expected);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}

// The hint of the menu: every reading of the face file against the
// category file's, each new one kept.
void UnfiledCount(benchmark::State& state)
{
    runUnfiledCount(state, BenchData::instance().faceFile(static_cast<int>(state.range(0))), kFepKind);
}

// The same readings in a Mozc file: each converted once.
void MozcUnfiledCount(benchmark::State& state)
{
    runUnfiledCount(state, BenchData::instance().mozcFaceFile(static_cast<int>(state.range(0))), "Mozc");
}

// The collection the program comes with, copied from data/.
struct DefaultFiles {
    std::string bunrui;
    std::string kao;
};

const DefaultFiles& defaultFiles()
{
    static const DefaultFiles files = [] {
        BenchData& data = BenchData::instance();
        DefaultFiles made{data.file("Kao.bnr"), data.file("Kao.txt")};
        replaceDurably(made.bunrui, readFileBytes(NIKORIBA_SOURCE_DIR "/data/Kao.bnr"));
        replaceDurably(made.kao, readFileBytes(NIKORIBA_SOURCE_DIR "/data/Kao.txt"));
        return made;
    }();
    return files;
}

// What the lists found, for the check.
struct ListsRead {
    std::size_t bunruis = 0;
    std::size_t readings = 0;
    std::size_t faces = 0;
    std::size_t unfiled = 0;
    bool operator==(const ListsRead&) const = default;
};

// What the lists read when the program starts on the default collection,
// as TMainForm::LoadBunruiList reads it: the category list, the first
// category's readings and, with faces, the faces of one of them. With
// count, the menu's hint besides.
ListsRead readLists(const DefaultFiles& files, bool faces, bool count)
{
    ListsRead read;
    const BunruiCollection collection(files.bunrui);
    const std::vector<std::string> bunruis = collection.Bunruis();
    read.bunruis = bunruis.size();
    if (bunruis.empty())
        return read;
    std::vector<std::string> readings;
    TIniFile(files.bunrui).ReadSection(bunruis.front(), readings);
    read.readings = readings.size();
    if (faces && !readings.empty())
        FaceIndex(files.kao, kFormat).ForEachKaoOf(readings.front(), [&read](std::string_view) {
            ++read.faces;
        });
    if (count)
        read.unfiled = collection.CountUnfiledYomi(files.kao, FaceFormatOf(kFepKind));
    return read;
}

void runDefaultLists(benchmark::State& state, bool faces, bool count)
{
    try {
        const DefaultFiles& files = defaultFiles();
        const ListsRead expected = readLists(files, faces, count);
        if (expected.readings == 0 || (faces && expected.faces == 0)) {
            state.SkipWithError("the default collection shows nothing");
            return;
        }
        if (count && expected.unfiled != unfiledByLines(files.kao, files.bunrui)) {
            state.SkipWithError("the count is not that of the readings no category holds");
            return;
        }
        for (auto _ : state) {
            if (!(readLists(files, faces, count) == expected)) {
                state.SkipWithError("the lists changed between two reads");
                break;
            }
        }
        state.counters["unfiled"] = static_cast<double>(expected.unfiled);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void DefaultSectionsRead(benchmark::State& state)
{
    runDefaultLists(state, false, false);
}

void DefaultSectionsReadAndCount(benchmark::State& state)
{
    runDefaultLists(state, false, true);
}

void DefaultListsRead(benchmark::State& state)
{
    runDefaultLists(state, true, false);
}

void DefaultListsReadAndCount(benchmark::State& state)
{
    runDefaultLists(state, true, true);
}

} // namespace

BENCHMARK(PlainRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FaceLookup)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FaceLookupAfterChange)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MozcPlainRead)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MozcFaceLookup)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MozcFaceLookupAfterChange)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnfiledCount)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MozcUnfiledCount)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DefaultSectionsRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DefaultSectionsReadAndCount)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DefaultListsRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DefaultListsReadAndCount)->Unit(benchmark::kMicrosecond)->UseRealTime();

// fsync dominates these; the fixed counts keep the run short. Both burst
// sizes do 1,000 writes per repetition.
BENCHMARK(IniPlainCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);
BENCHMARK(IniWriteString)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);
BENCHMARK(IniWriteStringBurst)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(IniWriteStringBurst)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    std::vector<Ratio> ratios = {
        {"click, index built / plain read, 100,000 lines", "FaceLookup/100000", "PlainRead/100000", 0.1},
        {"click, index built / plain read, 1,000,000 lines", "FaceLookup/1000000", "PlainRead/1000000", 0.1},
        {"click after a change / plain read, 100,000 lines",
         "FaceLookupAfterChange/100000",
         "PlainRead/100000",
         40},
        {"click after a change / plain read, 1,000,000 lines",
         "FaceLookupAfterChange/1000000",
         "PlainRead/1000000",
         40},
        {"Mozc click, index built / plain read, 100,000 lines",
         "MozcFaceLookup/100000",
         "PlainRead/100000",
         0.1},
        {"Mozc click, index built / plain read, 1,000,000 lines",
         "MozcFaceLookup/1000000",
         "PlainRead/1000000",
         0.1},
        {"Mozc click after a change / plain read, 100,000 lines",
         "MozcFaceLookupAfterChange/100000",
         "PlainRead/100000",
         50},
        {"Mozc click after a change / plain read, 1,000,000 lines",
         "MozcFaceLookupAfterChange/1000000",
         "PlainRead/1000000",
         50},
        {"Mozc index memory / Mozc file size, 1,000,000 lines",
         "MozcFaceLookup/1000000",
         "",
         2,
         1,
         "index_per_file"},
        {"index memory / file size, 1,000,000 lines", "FaceLookup/1000000", "", 2, 1, "index_per_file"},
        {"unfiled count / plain read, 1,000,000 lines", "UnfiledCount/1000000", "PlainRead/1000000"},
        {"unfiled count / plain read, 100,000 lines", "UnfiledCount/100000", "PlainRead/100000"},
        {"Mozc unfiled count / plain read, 1,000,000 lines", "MozcUnfiledCount/1000000", "PlainRead/1000000"},
        {"default: sections read + count / sections read",
         "DefaultSectionsReadAndCount",
         "DefaultSectionsRead"},
        {"default: lists read + count / lists read", "DefaultListsReadAndCount", "DefaultListsRead"},
        {"WriteString / plain durable copy, mean", "IniWriteString", "IniPlainCopy", 1.5},
        {"WriteString / plain durable copy, median call",
         "IniWriteString",
         "IniPlainCopy",
         1.5,
         1,
         "median_ms"},
        {"1,000 writes / 100 writes (10 when linear)", "IniWriteStringBurst/1000", "IniWriteStringBurst/100"},
        {"per write, 1,000 in a row / 100 in a row",
         "IniWriteStringBurst/1000",
         "IniWriteStringBurst/100",
         1.5,
         0.1},
        {"find bar, first query (ｶ) / plain read, 1,000,000 lines",
         "FindFirstQuery/1000000",
         "PlainRead/1000000",
         1},
        {"find bar, first query after a change / plain read, 1,000,000 lines",
         "FindFirstQueryAfterChange/1000000",
         "PlainRead/1000000"},
        {"find bar, narrowing keystroke (ｶﾈ) / plain read, 1,000,000 lines",
         "FindRefine/1000000",
         "PlainRead/1000000",
         1},
        {"find bar, faces only (ω) / plain read, 1,000,000 lines",
         "FindFaceOnly/1000000",
         "PlainRead/1000000",
         4},
        {"find bar, first query in a Mozc file / plain read of it, 1,000,000 lines",
         "MozcFindFirstQuery/1000000",
         "MozcPlainRead/1000000"},
    };
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter(), ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.anyError() ? 1 : 0;
}
