/*
 * Collects figures while benchmarks run and divides them into a summary of ratios at the end.
 * ReportRuns files each run's time and counters in a map under text keys, valueOf reduces one key
 * to a single number, and Finalize pairs those numbers up. The keys are the only link between a
 * run and a Ratio, so a Ratio's names must match them exactly.
 */
#include "bench/RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

std::string keyOf(const benchmark::BenchmarkReporter::Run& run)
{
    const auto& name = run.run_name;
    // Arg(100000) on MoveYomi gives "MoveYomi/100000"; suffixes such as the iteration count or
    // "manual_time" are separate fields and stay out of the key.
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

double seconds(const benchmark::BenchmarkReporter::Run& run)
{
    // Brings runs registered in different units to one scale: 5 in milliseconds becomes 5 / 1000 =
    // 0.005.
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

} // namespace

RatioReporter::RatioReporter(benchmark::BenchmarkReporter* display, std::vector<Ratio> ratios)
    : m_display(display)
    , m_ratios(std::move(ratios))
{
}

bool RatioReporter::ReportContext(const Context& context)
{
    return m_display->ReportContext(context);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // A failed run leaves no figures, but the display still receives it below.
        if (run.error_occurred) {
            m_anyError = true;
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Other aggregates, such as the mean or stddev, would distort the median if kept as
        // samples.
        if (run.run_type != Run::RT_Iteration && !median)
            continue;
        const auto keep = [&](const std::string& key, double value) {
            Figures& figures = m_figures[key];
            if (median)
                figures.median = value;
            else
                figures.samples.push_back(value);
        };
        keep(keyOf(run), seconds(run));
        for (const auto& [name, counter] : run.counters)
            keep(keyOf(run) + " " + name, counter.value);
    }
    m_display->ReportRuns(runs);
}

double RatioReporter::valueOf(const std::string& name, const std::string& counter) const
{
    const auto it = m_figures.find(counter.empty() ? name : name + " " + counter);
    if (it == m_figures.end())
        return -1;
    // A reported median wins over the samples; -1 marks it as unset.
    if (it->second.median >= 0)
        return it->second.median;
    std::vector<double> samples = it->second.samples;
    if (samples.empty())
        return -1;
    std::sort(samples.begin(), samples.end());
    const std::size_t mid = samples.size() / 2;
    // An even count averages the middle two: 2, 4, 6, 10 gives 5.
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

void RatioReporter::Finalize()
{
    m_display->Finalize();
    // JSON or CSV on stdout must stay parseable: the summary then goes to stderr.
    std::ostream& out = dynamic_cast<benchmark::ConsoleReporter*>(m_display) ? m_display->GetOutputStream()
                                                                             : m_display->GetErrorStream();
    out << "\nRatios (real time unless a counter is named; median of repetitions):\n";
    for (const Ratio& ratio : m_ratios) {
        const double num = valueOf(ratio.numerator, ratio.counter);
        // A counter that is a ratio itself has no denominator.
        const double den = ratio.denominator.empty() ? 1 : valueOf(ratio.denominator, ratio.counter);
        char line[256];
        // A zero denominator is refused before the division, while a zero numerator is a valid
        // 0.00x.
        if (num < 0 || den <= 0) {
            std::snprintf(line, sizeof line, "  %-52s   not measured\n", ratio.label.c_str());
            out << line;
            continue;
        }
        // With scale 1, 6 ms over 2 ms gives 3.00x, which still meets a target of 3.0.
        const double value = num / den * ratio.scale;
        if (ratio.target > 0)
            std::snprintf(line,
                          sizeof line,
                          "  %-52s %7.2fx  (target <= %.1fx)  %s\n",
                          ratio.label.c_str(),
                          value,
                          ratio.target,
                          value <= ratio.target ? "target met" : "TARGET MISSED");
        else
            std::snprintf(line, sizeof line, "  %-52s %7.2fx\n", ratio.label.c_str(), value);
        out << line;
    }
    out.flush();
}
