// A send of 20,000 faces to each input method, next to one WriteString of a
// single key into the category file that files them, made in the same
// iterations. Runs in a home of its own: the feeds write where the input
// methods look.

#include "bench/BenchData.h"
#include "bench/RatioReporter.h"
#include "core/feed/anthy/AnthyFeed.h"
#include "core/feed/mozc/MozcFeed.h"
#include "core/feed/quickphrase/QuickPhraseFeed.h"
#include "core/feed/skk/SkkFeed.h"
#include "core/ini/IniFile.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times a large send through each of four input method feeds and, in every iteration, one small
// INI write beside it, so that the ratio of their medians depends less on the disk of the moment.
// The benchmarks differ only in the feed they build; runSend does the measuring. The category file
// and the two face sets are made on its first call and shared by all later ones. Sends alternate
// between the sets, so none repeats the one before it.
constexpr int kFaces = 20000;
constexpr int kFacesPerReading = 5;
constexpr int kCategories = 50;

std::string hiragana(int i)
{
    // Three kana and a number: distinct readings every input method takes.
    std::string text;
    // Writes i as three base-70 digits, lowest first: 3999 gives 9, 57 and 0, so "おぺぁ". Readings
    // stay distinct below 70³ = 343,000, far above the 4,000 used here.
    for (int n = i, k = 0; k < 3; n /= 70, ++k) {
        const char32_t kana = U'ぁ' + static_cast<char32_t>(n % 70);
        // The three-byte UTF-8 form, which fits all hiragana: U+3041 becomes E3 81 81.
        text += static_cast<char>(0xE0 | (kana >> 12));
        text += static_cast<char>(0x80 | ((kana >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (kana & 0x3F));
    }
    return text;
}

// Two sets of faces that differ in one, so that every send has something
// to write.
std::vector<FeedFace> faces(int variant)
{
    std::vector<FeedFace> out;
    out.reserve(kFaces);
    for (int i = 0; i < kFaces; ++i) {
        // Five faces in a row share a reading, which makes 4,000 readings. Faces 615 to 619 have
        // reading 123 and category C23. Only face 0 carries the variant: "(^o^)/00" or "(^o^)/01".
        const int reading = i / kFacesPerReading;
        out.push_back({hiragana(reading),
                       "(^o^)/" + std::to_string(i) + (i == 0 ? std::to_string(variant) : ""),
                       "C" + std::to_string(reading % kCategories)});
    }
    return out;
}

// The category file of those readings, as the program keeps it.
std::string categoryFile()
{
    const std::string path = BenchData::instance().file("feed.bnr");
    std::string text = "[Sections]\r\n";
    for (int c = 0; c < kCategories; ++c)
        text += "C" + std::to_string(c) + "=\r\n";
    // Steps through the readings by 50, the same split as in faces(): C0 gets r0, r50 up to r3950,
    // 80 keys in each category.
    for (int c = 0; c < kCategories; ++c) {
        text += "\r\n[C" + std::to_string(c) + "]\r\n";
        // Shift_JIS bytes do not matter to the write: ASCII keys of the same count.
        for (int r = c; r < kFaces / kFacesPerReading; r += kCategories)
            text += "r" + std::to_string(r) + "=\r\n";
    }
    replaceDurably(path, text);
    return path;
}

double median(std::vector<double> samples)
{
    // No samples are left when a run fails before its first measurement. With an even count the
    // upper middle one is taken: of 20, the eleventh smallest.
    if (samples.empty())
        return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using MakeFeed = std::function<std::unique_ptr<InputMethodFeed>()>;

void runSend(benchmark::State& state, const MakeFeed& make)
{
    // Being static, the file is written once and then grows by one key per iteration across all
    // benchmarks.
    static const std::string bunrui = categoryFile();
    static const std::vector<FeedFace> sets[] = {faces(0), faces(1)};
    std::vector<double> sends;
    std::vector<double> writes;
    try {
        const std::unique_ptr<InputMethodFeed> feed = make();
        // An untimed send of the second set, so that the first timed one, of the first set,
        // already differs from what was sent.
        feed->Send(sets[1]);
        int variant = 0;
        // Kept across benchmarks because they share the file: starting again at 1 would overwrite
        // an existing key and not add one.
        static int written = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            TIniFile(bunrui).WriteString("C0", "new" + std::to_string(++written), "");
            writes.push_back(secondsSince(start));

            start = std::chrono::steady_clock::now();
            const FeedReport report = feed->Send(sets[variant]);
            sends.push_back(secondsSince(start));
            // Only the send counts as the iteration's time; the INI write shows up in its counter
            // alone.
            state.SetIterationTime(sends.back());
            if (report.deferred || report.sent == 0) {
                state.SkipWithError("the send wrote nothing");
                break;
            }
            variant = 1 - variant;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.counters["send_ms"] = median(sends) * 1e3;
    state.counters["write_ms"] = median(writes) * 1e3;
}

std::string folder(const std::string& name)
{
    return BenchData::instance().file(name);
}

void Mozc(benchmark::State& state)
{
    runSend(state, [] { return std::make_unique<MozcFeed>(); });
}

void QuickPhrase(benchmark::State& state)
{
    // The callback does nothing, so no work behind it enters the time.
    runSend(state,
            [] { return std::make_unique<QuickPhraseFeed>([] {}, folder("quickphrase.d/nikoriba.mb")); });
}

void Anthy(benchmark::State& state)
{
    runSend(state, [] {
        return std::make_unique<AnthyFeed>(AnthyFeed::Folders{folder("anthy"), folder("config"), "/etc"});
    });
}

void Skk(benchmark::State& state)
{
    runSend(state, [] {
        return std::make_unique<SkkFeed>(SkkFeed::Folders{folder("data"), {"/usr/share"}}, [] {});
    });
}

} // namespace

// Manual time takes what runSend reports through SetIterationTime. Twenty iterations send each set
// ten times.
BENCHMARK(Mozc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(QuickPhrase)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(Anthy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(Skk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char** argv)
{
    // Mozc's folder comes from HOME and XDG_CONFIG_HOME: the bench's own.
    ::setenv("HOME", BenchData::instance().file("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", BenchData::instance().file("home/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", BenchData::instance().file("home/.local/share").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Joins a benchmark's name and a counter's, as in "Mozc send_ms"; the counter part must stay
    // the same as the names set in runSend.
    const auto paired = [](const std::string& label, const std::string& name) {
        return Ratio(label, name + " send_ms", name + " write_ms");
    };
    const std::vector<Ratio> ratios = {
        paired("send of 20,000 faces to Mozc / WriteString", "Mozc"),
        paired("send of 20,000 faces to QuickPhrase / WriteString", "QuickPhrase"),
        paired("send of 20,000 faces to Anthy / WriteString", "Anthy"),
        paired("send of 20,000 faces to SKK / WriteString", "Skk"),
    };
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter(), ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.anyError() ? 1 : 0;
}
