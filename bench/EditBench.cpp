// What one edit of the collection costs, each next to one WriteString of a
// single key into the same file, made in the same iterations. Runs on Qt's
// offscreen platform: the drop is timed through the main window's handler.

#include "bench/BenchData.h"
#include "bench/BenchForms.h"
#include "bench/RatioReporter.h"
#include "core/bunrui/BunruiCollection.h"
#include "core/ini/IniFile.h"
#include "core/kaofile/CommonUtil.h"
#include "core/settings/Settings.h"
#include "ui/base/Application.h"
#include "ui/forms/Forms.h"
#include "ui/forms/MainFormUnit.h"
#include "ui/widgets/ListBox.h"

#include <QItemSelectionModel>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

namespace {

using Outcome = BunruiCollection::Outcome;

constexpr int kCategories = 50;
constexpr int kMoved = 1000;

// "[Sections]" with 50 categories: その他, Big and C1..C48; Big holds the
// readings, C1 a few, その他 a few.
struct EditFile {
    std::string path;
    std::string content;
    std::vector<std::string> moved; // 1,000 readings of Big that sort next to each other
};

std::string reading(int i)
{
    // Hiragana, so that the list sorts them as a person's readings.
    std::string bytes;
    for (int n = i; bytes.empty() || n > 0; n /= 80)
        bytes += std::string{'\x82', static_cast<char>(0x9F + n % 80)};
    return bytes + std::to_string(i);
}

const EditFile& editFile(int readings)
{
    static std::map<int, EditFile> files;
    const auto found = files.find(readings);
    if (found != files.end())
        return found->second;
    EditFile file;
    file.path = BenchData::instance().file("edit-" + std::to_string(readings) + ".bnr");
    const std::string sonota = SonotaBunrui;
    std::string& text = file.content;
    text = "[Sections]\r\n" + sonota + "=\r\nBig=\r\n";
    for (int i = 1; i <= kCategories - 2; ++i)
        text.append("C").append(std::to_string(i)).append("=\r\n");
    text += "\r\n[" + sonota + "]\r\nother1=\r\nother2=\r\n\r\n[C1]\r\n";
    for (int i = 0; i < 10; ++i)
        text.append("c").append(std::to_string(i)).append("=\r\n");
    text += "\r\n[Big]\r\n";
    std::vector<std::string> all;
    for (int i = 0; i < readings; ++i) {
        all.push_back(reading(i));
        text += all.back() + "=\r\n";
    }
    file.moved.assign(all.begin() + readings / 2, all.begin() + readings / 2 + kMoved);
    return files.emplace(readings, std::move(file)).first->second;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

// Every iteration times one WriteString of a new key into a small category
// and then the edit, each on the file put back durably, so both see the same
// disk and nothing of the last step is left to flush. The time shown is the
// edit's; the counters are the medians of both.
template<typename Prepare, typename Edit>
void runEdit(benchmark::State& state, Prepare prepare, Edit edit)
{
    const EditFile& file = editFile(static_cast<int>(state.range(0)));
    std::vector<double> edits;
    std::vector<double> writes;
    try {
        TIniFile(file.path).WriteString("C1", "lock", ""); // the lock file exists, as in use
        for (auto _ : state) {
            replaceDurably(file.path, file.content);
            auto start = std::chrono::steady_clock::now();
            TIniFile(file.path).WriteString("C1", "new", "");
            writes.push_back(secondsSince(start));

            replaceDurably(file.path, file.content);
            prepare(file);
            start = std::chrono::steady_clock::now();
            const bool ok = edit(file);
            edits.push_back(secondsSince(start));
            state.SetIterationTime(edits.back());
            if (!ok) {
                state.SkipWithError("the edit did not do what it should");
                break;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.counters["edit_ms"] = median(edits) * 1e3;
    state.counters["write_ms"] = median(writes) * 1e3;
}

void nothing(const EditFile&) {}

void MoveYomi(benchmark::State& state)
{
    runEdit(state, nothing, [](const EditFile& file) {
        return BunruiCollection(file.path).MoveYomi("Big", "C1", file.moved).outcome == Outcome::Done;
    });
}

void DeleteBunrui(benchmark::State& state)
{
    runEdit(state, nothing, [](const EditFile& file) {
        return BunruiCollection(file.path).DeleteBunrui("Big").outcome == Outcome::Done;
    });
}

void MoveBunrui(benchmark::State& state)
{
    runEdit(state, nothing, [](const EditFile& file) {
        const auto result = BunruiCollection(file.path).MoveBunrui("C48", "Big", false);
        return result.outcome == Outcome::Done && result.bunruis.size() == kCategories
               && result.bunruis[1] == "C48";
    });
}

// The whole drop of 1,000 selected readings onto C1: the write, the reading
// list's update and the faces of the new current reading.
void DropHandler(benchmark::State& state)
{
    const auto select = [](const EditFile& file) {
        BunruiFile = file.path;
        MainForm->LoadBunruiList(BunruiFile);
        MainForm->BunruiLB->setItemIndex(1);
        MainForm->BunruiLBClick(MainForm->BunruiLB);
        TListBox* yomi = MainForm->YomiLB;
        // A Shift+click range: the moved readings are neighbours in the list.
        int from = -1;
        for (int i = 0; i < yomi->count(); ++i) {
            if (yomi->bytesAt(i) == file.moved.front()) {
                from = i;
                break;
            }
        }
        yomi->clearSelection();
        yomi->selectionModel()->select(
            QItemSelection(yomi->model()->index(from, 0), yomi->model()->index(from + kMoved - 1, 0)),
            QItemSelectionModel::Select);
        yomi->setItemIndex(from);
    };
    runEdit(state, select, [](const EditFile&) {
        const int before = MainForm->YomiLB->count();
        const QPoint at = MainForm->BunruiLB->itemRect(2).center();
        MainForm->BunruiLBDragDrop(MainForm->YomiLB, at.x(), at.y());
        return MainForm->YomiLB->count() == before - kMoved && MainForm->BunruiLB->itemIndex() == 1;
    });
}

} // namespace

BENCHMARK(MoveYomi)->Arg(100000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(DeleteBunrui)
    ->Arg(100000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(40);
BENCHMARK(MoveBunrui)
    ->Arg(100000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(40);
BENCHMARK(DropHandler)
    ->Arg(100000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // The forms as the program makes them; the face file holds a few faces.
    const std::string kao = BenchData::instance().file("edit-faces.txt");
    replaceDurably(kao,
                   reading(0) + "\t(^_^)\tn\r\n" + editFile(20000).moved.back() + "\t(^o^)\tn\r\n"
                       + editFile(100000).moved.back() + "\t(^o^)\tn\r\n");
    BunruiFile = editFile(20000).path;
    KaoFile = kao;
    FepKind = "IME";
    CreateBenchForms();
    MainForm->resize(800, 600);
    MainForm->show();

    // Each edit against the WriteString calls made beside it.
    const auto paired = [](const std::string& label, const std::string& name, double target) {
        return Ratio(label, name + " edit_ms", name + " write_ms", target);
    };
    const std::vector<Ratio> ratios = {
        paired("move 1,000 readings / WriteString, 100,000 readings", "MoveYomi/100000", 3.0),
        paired("move 1,000 readings / WriteString, 20,000 readings", "MoveYomi/20000", 3.0),
        paired("drop of 1,000 readings / WriteString, 100,000 readings", "DropHandler/100000", 10.0),
        paired("drop of 1,000 readings / WriteString, 20,000 readings", "DropHandler/20000", 10.0),
        paired("delete the big category / WriteString, 100,000 readings", "DeleteBunrui/100000", 3.0),
        paired("delete the big category / WriteString, 20,000 readings", "DeleteBunrui/20000", 3.0),
        paired("reorder among 50 / WriteString, 100,000 readings", "MoveBunrui/100000", 3.0),
        paired("reorder among 50 / WriteString, 20,000 readings", "MoveBunrui/20000", 3.0),
    };
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter(), ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    DestroyForms();
    return reporter.anyError() ? 1 : 0;
}
