// How much heap the first click on a reading takes after the face file
// changed: at its peak and still held after it, with and without the find
// bar used before. The heap is counted by this program's own operator new
// and delete, so it runs apart from core_bench, whose times the counting
// would slow.

#include "bench/BenchData.h"
#include "bench/RatioReporter.h"
#include "core/collection/LiveCollection.h"
#include "core/kaofile/FaceIndex.h"
#include "core/search/FaceSearch.h"
#include "core/text/Cp932Table.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <vector>

namespace {

// Every block operator new hands out, at the size malloc gives it
// (malloc_usable_size), so that a block's delete takes off exactly what its
// new added. Over-aligned new is left to the library: nothing here uses it.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* countedNew(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    const std::size_t live = g_live.fetch_add(::malloc_usable_size(block), std::memory_order_relaxed)
                             + ::malloc_usable_size(block);
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {}
    return block;
}

void countedDelete(void* block) noexcept
{
    if (!block)
        return;
    g_live.fetch_sub(::malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return countedNew(size);
}

void* operator new[](std::size_t size)
{
    return countedNew(size);
}

void operator delete(void* block) noexcept
{
    countedDelete(block);
}

void operator delete[](void* block) noexcept
{
    countedDelete(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    countedDelete(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    countedDelete(block);
}

namespace {

constexpr int kLines = 300000;
constexpr std::size_t kLimit = 500;
constexpr double kMiB = 1024.0 * 1024.0;

// The heap counted, and malloc's own figure (which also holds what ICU
// allocates with malloc), before anything was read: the figures are the
// collection's own.
std::size_t g_baseline = 0;
std::size_t g_mallocBaseline = 0;

std::size_t mallocInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

const FaceFile& mozcFile()
{
    return BenchData::instance().mozcFaceFile(kLines);
}

// Moves the file's modification time on, as an edit would.
void touch(const std::string& path)
{
    timespec times[2] = {{0, UTIME_OMIT}, {}};
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The first click after a change, after a search when searched: timed, its
// heap counted from just before the change to the end of the click.
void runClickAfterChange(benchmark::State& state, bool searched)
{
    const FaceFile& file = mozcFile();
    // Checked as the faces come, so the check allocates nothing.
    std::size_t found = 0;
    std::size_t matched = 0;
    const std::function<void(std::string_view)> addKao = [&](std::string_view kao) {
        if (found < file.faces.size() && kao == file.faces[found])
            ++matched;
        ++found;
    };
    std::size_t before = 0;
    std::size_t peak = 0;
    std::size_t live = 0;
    std::size_t mallocLive = 0;
    try {
        BenchData& data = BenchData::instance();
        LiveCollection collection(LiveCollection::Files{file.path, FaceFormat::Mozc, {}},
                                  "ja_JP",
                                  data.file("recent.txt"),
                                  data.file("favorites.txt"));
        collection.ForEachKaoOf(file.yomi, addKao);
        for (auto _ : state) {
            if (searched && FaceSearch(collection).Find("ｶ", kLimit).size() != kLimit) {
                state.SkipWithError("the search did not find the faces of the query");
                break;
            }
            touch(file.path);
            found = matched = 0;
            before = g_live.load() - g_baseline;
            g_peak.store(g_live.load());
            const auto start = std::chrono::steady_clock::now();
            collection.ForEachKaoOf(file.yomi, addKao);
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            peak = g_peak.load() - g_baseline;
            live = g_live.load() - g_baseline;
            mallocLive = mallocInUse() - g_mallocBaseline;
            if (found != file.faces.size() || matched != found) {
                state.SkipWithError("the click did not give the faces of the reading");
                break;
            }
        }
        state.counters["index_MiB"] = static_cast<double>(collection.Index()->MemoryBytes()) / kMiB;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    const auto bytes = static_cast<double>(file.bytes);
    state.counters["file_MiB"] = bytes / kMiB;
    state.counters["before_MiB"] = static_cast<double>(before) / kMiB;
    state.counters["rise_MiB"] = static_cast<double>(peak - before) / kMiB;
    state.counters["peak_MiB"] = static_cast<double>(peak) / kMiB;
    state.counters["live_after_MiB"] = static_cast<double>(live) / kMiB;
    state.counters["malloc_live_after_MiB"] = static_cast<double>(mallocLive) / kMiB;
    state.counters["peak_per_file"] = static_cast<double>(peak) / bytes;
    state.counters["live_per_file"] = static_cast<double>(live) / bytes;
}

// Only clicks: the find bar was never opened.
void ClickAfterChange(benchmark::State& state)
{
    runClickAfterChange(state, false);
}

// "ｶ" searched in the find bar, still open, before the file changed.
void SearchedClickAfterChange(benchmark::State& state)
{
    runClickAfterChange(state, true);
}

} // namespace

BENCHMARK(ClickAfterChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(SearchedClickAfterChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    mozcFile();
    // Made once for the process by the first search; no part of the collection.
    Cp932Table::instance();
    g_baseline = g_live.load();
    g_mallocBaseline = mallocInUse();

    const std::vector<Ratio> ratios = {
        {"heap peak / file size, only clicks", "ClickAfterChange", "", 0, 1, "peak_per_file"},
        {"heap peak / file size, find bar used", "SearchedClickAfterChange", "", 0, 1, "peak_per_file"},
        {"heap after / file size, only clicks", "ClickAfterChange", "", 0, 1, "live_per_file"},
        {"heap after / file size, find bar used", "SearchedClickAfterChange", "", 0, 1, "live_per_file"},
        // The peak holds what the search held before the change.
        {"heap peak, find bar used / only clicks",
         "SearchedClickAfterChange",
         "ClickAfterChange",
         0,
         1,
         "peak_MiB"},
        // What the search made stood for the old file: after the click none
        // of it is left.
        {"heap after, find bar used / only clicks",
         "SearchedClickAfterChange",
         "ClickAfterChange",
         1.1,
         1,
         "live_after_MiB"},
    };
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter(), ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.anyError() ? 1 : 0;
}
