// The desktop's search against the find bar: a keystroke in GNOME Shell's
// overview (the faces, then what is shown of them) and in KRunner, asked
// over the session bus of the program started by it, and the same query
// in the open find bar. Run on a
// bus of its own: tests/system/run-on-private-bus.sh
// tests/system/private-bus.conf build/bench/desktop_search_bench

#include "bench/BenchData.h"
#include "bench/RatioReporter.h"
#include "core/collection/LiveCollection.h"
#include "core/search/FaceSearch.h"
#include "ui/forms/main/FindBarController.h"
#include "ui/platform/DesktopSearchService.h"
#include "ui/platform/KRunnerTypes.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

// Times one search keystroke by three routes over the same face file and shows the two bus routes
// as ratios to the search made in this process. Each bus benchmark starts a child program through
// Served, waits for its name on the bus and then makes blocking calls to it, so a measured time
// holds the round trips as well as the search. The child lives as long as its Served object. Each
// loop checks its answer, so an empty or short one ends the benchmark with an error and is not
// counted as a fast keystroke.
const QString kGnome = QStringLiteral("org.gnome.Shell.SearchProvider2");
const QString kKRunner = QStringLiteral("org.kde.krunner1");

// The program as the bus starts it, on the face file, asked from here.
class Served
{
public:
    // Everything the child needs must be on disk before the spawn. On return the caller has to
    // look at ok, since a failed start is not thrown.
    explicit Served(const FaceFile& file)
    {
        BenchData& data = BenchData::instance();
        const std::string home = data.file("served");
        ::mkdir(home.c_str(), 0700);
        ::mkdir((home + "/config").c_str(), 0700);
        ::mkdir((home + "/run").c_str(), 0700);
        replaceDurably(home + "/config/Kirinoha.conf",
                       "[Nikoriba]\r\nKaoFile=" + file.path + "\r\nFepKind=IME\r\nBunruiFile=" + home
                           + "/none.bnr\r\n");
        // This list replaces the child's environment whole: PATH and the rest are not inherited.
        // The bus address is passed on so that both processes meet on the same bus.
        std::vector<std::string> env
            = {"HOME=" + home,
               "XDG_CONFIG_HOME=" + home + "/config",
               "XDG_STATE_HOME=" + home + "/state",
               "XDG_RUNTIME_DIR=" + home + "/run",
               "QT_QPA_PLATFORM=offscreen",
               "NIKORIBA_IDLE_QUIT_MS=3600000",
               "LANG=ja_JP.UTF-8",
               "DBUS_SESSION_BUS_ADDRESS=" + qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString()};
        // The pointers lead into the strings of env, so env must neither change nor go out of
        // scope before the spawn. The null pointer ends the array.
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // posix_spawn wants pointers to writable characters, hence arrays and not literals. It
        // takes the program as a path and does not search PATH.
        char program[] = NIKORIBA_BINARY;
        char option[] = "--search-provider";
        char* argv[] = {program, option, nullptr};
        // After a failed spawn the pid is not to be relied on, so it goes back to -1 and the
        // destructor leaves it alone.
        if (::posix_spawn(&m_pid, program, nullptr, nullptr, argv, envp.data()) != 0) {
            m_pid = -1;
            return;
        }
        QDBusConnectionInterface* names = QDBusConnection::sessionBus().interface();
        // Waits up to 600 × 50 ms, about 30 seconds, for the child to take its name. A child that
        // dies early is not noticed, so the full wait passes.
        for (int i = 0; i < 600 && !names->isServiceRegistered(DesktopSearchService::BusName).value(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ok = names->isServiceRegistered(DesktopSearchService::BusName).value();
    }
    ~Served()
    {
        // The guard matters: kill with -1 would signal every process the user may signal. Waiting
        // for the exit reaps the child and keeps it from overlapping with the one the next
        // benchmark starts.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    // A copy would signal and wait for the same pid a second time.
    Served(const Served&) = delete;
    Served& operator=(const Served&) = delete;

    // Sends one argument and blocks for at most 60 seconds. A failure comes back as an error
    // message and not as an exception, so callers judge the reply by its contents.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariant& arg)
    {
        QDBusMessage message
            = QDBusMessage::createMethodCall(DesktopSearchService::BusName, path, interface, method);
        message << arg;
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 60000);
    }

    bool ok = false;

private:
    pid_t m_pid = -1;
};

// The second benchmark argument picks the query: 0 gives "ｶ", any other value "ω".
const char* queryOf(benchmark::State& state)
{
    return state.range(1) == 0 ? "ｶ" : "ω";
}

// The open bar's keystroke: the faces it lists and the count of those left out.
void FindBarQuery(benchmark::State& state)
{
    const FaceFile& file = BenchData::instance().faceFile(static_cast<int>(state.range(0)));
    try {
        LiveCollection collection(LiveCollection::Files{file.path, FaceFormat::Ime, {}}, "ja_JP");
        const FaceSearch finder(collection);
        finder.Find("ｱ", 1); // the bar opened: the index and rankings made
        for (auto _ : state) {
            const FaceSearch::Counted found = finder.FindCounted(
                queryOf(state), FindBarController::FindLimit, FindBarController::MoreCountCap);
            if (found.found.empty()) {
                state.SkipWithError("the find bar found nothing");
                break;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// The overview's keystroke: the ids, then their names and descriptions.
void ProviderQuery(benchmark::State& state)
{
    // Started outside the loop, so the program's start is not timed. The library may call this
    // function several times while it settles the iteration count, and each call starts a new
    // child.
    Served served(BenchData::instance().faceFile(static_cast<int>(state.range(0))));
    if (!served.ok) {
        state.SkipWithError("the name could not be had on the session bus");
        return;
    }
    const QStringList terms{QString::fromUtf8(queryOf(state))};
    // One untimed query first, so that work done only for the first one stays out of the
    // measurement.
    served.call(DesktopSearchService::ProviderPath, kGnome, QStringLiteral("GetInitialResultSet"), terms);
    for (auto _ : state) {
        const QStringList ids = served
                                    .call(DesktopSearchService::ProviderPath,
                                          kGnome,
                                          QStringLiteral("GetInitialResultSet"),
                                          terms)
                                    .arguments()
                                    .value(0)
                                    .toStringList();
        // The second round trip depends on the ids of the first, so the two cannot overlap and
        // their times add up.
        const QDBusMessage metas
            = served.call(DesktopSearchService::ProviderPath, kGnome, QStringLiteral("GetResultMetas"), ids);
        // Unpacking the descriptions is part of the timed loop, as is the check that there is one
        // for each id.
        if (ids.size() != static_cast<qsizetype>(DesktopSearchService::GnomeRows)
            || qdbus_cast<QList<QVariantMap>>(metas.arguments().value(0).value<QDBusArgument>()).size()
                   != ids.size()) {
            state.SkipWithError("the provider did not answer with its rows");
            break;
        }
    }
}

// KRunner's keystroke: the matches with all they show.
void RunnerQuery(benchmark::State& state)
{
    Served served(BenchData::instance().faceFile(static_cast<int>(state.range(0))));
    if (!served.ok) {
        state.SkipWithError("the name could not be had on the session bus");
        return;
    }
    const QString query = QString::fromUtf8(queryOf(state));
    for (auto _ : state) {
        const QDBusMessage reply
            = served.call(DesktopSearchService::RunnerPath, kKRunner, QStringLiteral("Match"), query);
        // The reply carries the matches as a raw D-Bus argument; they are unpacked here, within
        // the timed loop, before being counted.
        if (qdbus_cast<QList<KRunnerMatch>>(reply.arguments().value(0).value<QDBusArgument>()).size()
            != static_cast<qsizetype>(DesktopSearchService::KRunnerRows)) {
            state.SkipWithError("the runner did not answer with its rows");
            break;
        }
    }
}

} // namespace

// The first argument is the number of faces, the second the query. Real time is used because the
// bus benchmarks wait on another process, whose work this process's CPU time would not show.
BENCHMARK(FindBarQuery)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProviderQuery)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RunnerQuery)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Never the desktop's own bus: the name would be taken from the program.
    if (qgetenv("NIKORIBA_PRIVATE_BUS") != "1") {
        fprintf(
            stderr,
            "run on a bus of its own: tests/system/run-on-private-bus.sh tests/system/private-bus.conf %s\n",
            argv[0]);
        return 2;
    }
    // The application object has to exist before the session bus is used.
    QCoreApplication application(argc, argv);
    RegisterKRunnerTypes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Each name joins a function and its arguments: "ProviderQuery/1000000/0" is a million faces
    // and "ｶ", set against the find bar with the same two values.
    const std::vector<Ratio> ratios = {
        Ratio("overview keystroke \"ｶ\" (ids + metas over the bus) / find bar keystroke",
              "ProviderQuery/1000000/0",
              "FindBarQuery/1000000/0"),
        Ratio("overview keystroke \"ω\" / find bar keystroke",
              "ProviderQuery/1000000/1",
              "FindBarQuery/1000000/1"),
        Ratio("KRunner keystroke \"ｶ\" (Match over the bus) / find bar keystroke",
              "RunnerQuery/1000000/0",
              "FindBarQuery/1000000/0"),
        Ratio("KRunner keystroke \"ω\" / find bar keystroke",
              "RunnerQuery/1000000/1",
              "FindBarQuery/1000000/1"),
    };
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter(), ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.anyError() ? 1 : 0;
}
