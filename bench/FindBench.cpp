// What the find bar costs once the face file's index is built (a click on
// a reading builds it): the first query, and the keystrokes after it.
// Registered with core_bench, so their ratios to PlainRead come from the
// same run.

#include "bench/BenchData.h"
#include "core/collection/LiveCollection.h"
#include "core/kaofile/FaceIndex.h"
#include "core/kaofile/TextFileReader.h"
#include "core/search/FaceSearch.h"
#include "core/text/Cp932.h"
#include "core/text/Cp932Table.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unordered_set>
#include <vector>

namespace {

// As many faces as the find bar would show.
constexpr std::size_t kLimit = 200;
constexpr FaceFormat kFormat = FaceFormat::Ime;

// A category file for the face file: every third distinct reading, spread
// over ten categories, as a collection that has grown for a while.
const std::string& categoryFileFor(const FaceFile& face)
{
    static std::string path;
    if (!path.empty())
        return path;
    std::vector<std::string> readings;
    std::unordered_set<std::string> seen;
    TextFileReader reader(face.path);
    while (!reader.eof()) {
        const std::string_view line = reader.readLine();
        const auto tab = line.find('\t');
        if (!line.empty() && line.front() != ';' && tab != std::string_view::npos) {
            std::string yomi(line.substr(0, tab));
            if (seen.insert(yomi).second)
                readings.push_back(std::move(yomi));
        }
    }
    std::vector<std::string> categories;
    for (int i = 0; i < 10; ++i) {
        std::string name;
        if (!Utf8ToCp932("分類" + std::to_string(i), name))
            throw std::runtime_error("a category name is not code page 932");
        categories.push_back(std::move(name));
    }
    std::string out = "[Sections]\r\n";
    for (const std::string& name : categories)
        out.append(name).append("=\r\n");
    for (std::size_t c = 0; c < categories.size(); ++c) {
        out.append("\r\n[").append(categories[c]).append("]\r\n");
        for (std::size_t i = c * 3; i < readings.size(); i += 3 * categories.size())
            out.append(readings[i]).append("=\r\n");
    }
    path = BenchData::instance().file("find.bnr");
    replaceDurably(path, out);
    return path;
}

std::string sjis(const char* text)
{
    std::string bytes;
    if (!Utf8ToCp932(text, bytes))
        throw std::runtime_error("not code page 932");
    return bytes;
}

// The file's readings are all hiragana, two bytes each.
bool holds(const std::string& yomi, const std::string& part)
{
    for (std::size_t at = 0; at + part.size() <= yomi.size(); at += 2) {
        if (yomi.compare(at, part.size(), part) == 0)
            return true;
    }
    return false;
}

// What a query must give, checked once against the face index: limit faces,
// every reading holding the query, each reading's faces exactly as
// the index gives them.
bool plausible(const std::vector<FoundKao>& found, const FaceFile& file, const std::string& part,
               FaceFormat format = kFormat)
{
    const FaceIndex index(file.path, format);
    if (found.size() != kLimit)
        return false;
    std::size_t at = 0;
    while (at < found.size()) {
        const std::string& yomi = found[at].face.yomi;
        if (!holds(yomi, part))
            return false;
        std::vector<std::string> faces;
        index.ForEachKaoOf(yomi, [&](std::string_view kao) { faces.emplace_back(kao); });
        for (std::size_t i = 0; i < faces.size() && at < found.size(); ++i, ++at) {
            if (found[at].face.yomi != yomi || found[at].face.kao != faces[i])
                return false;
        }
        if (at < found.size() && found[at].face.yomi == yomi)
            return false;
    }
    return true;
}

bool sameFound(const std::vector<FoundKao>& a, const std::vector<FoundKao>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FoundKao& x, const FoundKao& y) {
        return x.face == y.face && x.bunrui == y.bunrui;
    });
}

// The first query, "ｶ" as typed on a half-width keyboard, on a bar just
// opened: the index already built, the category file read, the sort keys
// made for it.
void runFirstQuery(benchmark::State& state, const FaceFile& file, FaceFormat format)
{
    try {
        // The Mozc file holds the same readings, so it files alike.
        const std::string& bunrui
            = categoryFileFor(BenchData::instance().faceFile(static_cast<int>(state.range(0))));
        const std::string query = "ｶ";
        LiveCollection collection(LiveCollection::Files{file.path, format, bunrui}, "ja_JP");
        const FaceSearch first(collection);
        const std::vector<FoundKao> expected = first.Find(query, kLimit);
        if (!plausible(expected, file, sjis("か"), format)) {
            state.SkipWithError("the search did not find the faces of the query");
            return;
        }
        state.counters["memory_per_file"]
            = static_cast<double>(first.MemoryBytes()) / static_cast<double>(file.bytes);
        for (auto _ : state) {
            const FaceSearch finder(collection);
            const std::vector<FoundKao> found = finder.Find(query, kLimit);
            if (!sameFound(found, expected)) {
                state.SkipWithError("the search found other faces");
                break;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}

// The first query after the face file changed: the index made again, its
// readings folded and ranked in the list's order, then the query.
void FindFirstQueryAfterChange(benchmark::State& state)
{
    const FaceFile& file = BenchData::instance().faceFile(static_cast<int>(state.range(0)));
    try {
        const std::string& bunrui = categoryFileFor(file);
        LiveCollection collection(LiveCollection::Files{file.path, kFormat, bunrui}, "ja_JP");
        for (auto _ : state) {
            timespec times[2] = {{0, UTIME_OMIT}, {}};
            ::clock_gettime(CLOCK_REALTIME, &times[1]);
            ::utimensat(AT_FDCWD, file.path.c_str(), times, 0);
            const FaceSearch finder(collection);
            if (finder.Find("ｶ", kLimit).size() != kLimit) {
                state.SkipWithError("the search did not find the faces of the query");
                break;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void FindFirstQuery(benchmark::State& state)
{
    runFirstQuery(state, BenchData::instance().faceFile(static_cast<int>(state.range(0))), kFormat);
}

// The same entries in a "Mozc" file.
void MozcFindFirstQuery(benchmark::State& state)
{
    runFirstQuery(
        state, BenchData::instance().mozcFaceFile(static_cast<int>(state.range(0))), FaceFormat::Mozc);
}

// One more query on the bar opened for the first: a keystroke that
// narrows the query ("ｶ", then "ｶﾈ").
void runQuery(benchmark::State& state, const char* before, const char* query, const char* held)
{
    const FaceFile& file = BenchData::instance().faceFile(static_cast<int>(state.range(0)));
    try {
        LiveCollection collection(LiveCollection::Files{file.path, kFormat, categoryFileFor(file)}, "ja_JP");
        const FaceSearch finder(collection);
        if (before)
            finder.Find(before, kLimit);
        // The first time, as a user types it; then again, timed.
        const auto start = std::chrono::steady_clock::now();
        const std::vector<FoundKao> expected = finder.Find(query, kLimit);
        state.counters["first_query_ms"]
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (expected.size() != kLimit || (held && !plausible(expected, file, sjis(held)))) {
            state.SkipWithError("the search did not find the faces of the query");
            return;
        }
        for (auto _ : state) {
            const std::vector<FoundKao> found = finder.Find(query, kLimit);
            if (!sameFound(found, expected)) {
                state.SkipWithError("the search found other faces");
                break;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void FindRefine(benchmark::State& state)
{
    runQuery(state, "ｶ", "ｶﾈ", "かね");
}

// A query no reading holds, so that every face is searched: "ω" is in about
// one face in eleven.
void FindFaceOnly(benchmark::State& state)
{
    runQuery(state, nullptr, "ω", nullptr);
}

} // namespace

BENCHMARK(FindFirstQuery)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindFirstQueryAfterChange)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MozcFindFirstQuery)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindRefine)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindFaceOnly)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
