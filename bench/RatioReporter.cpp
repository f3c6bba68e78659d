#include "bench/RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

std::string keyOf(const benchmark::BenchmarkReporter::Run& run)
{
    const auto& name = run.run_name;
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

double seconds(const benchmark::BenchmarkReporter::Run& run)
{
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
        if (run.error_occurred) {
            m_anyError = true;
            continue;
        }
        Times& times = m_times[keyOf(run)];
        if (run.run_type == Run::RT_Iteration)
            times.samples.push_back(seconds(run));
        else if (run.aggregate_name == "median")
            times.median = seconds(run);
    }
    m_display->ReportRuns(runs);
}

double RatioReporter::secondsOf(const std::string& name) const
{
    const auto it = m_times.find(name);
    if (it == m_times.end())
        return -1;
    if (it->second.median >= 0)
        return it->second.median;
    std::vector<double> samples = it->second.samples;
    if (samples.empty())
        return -1;
    std::sort(samples.begin(), samples.end());
    const std::size_t mid = samples.size() / 2;
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

void RatioReporter::Finalize()
{
    m_display->Finalize();
    // JSON or CSV on stdout must stay parseable: the summary then goes to stderr.
    std::ostream& out = dynamic_cast<benchmark::ConsoleReporter*>(m_display)
                            ? m_display->GetOutputStream()
                            : m_display->GetErrorStream();
    out << "\nRatios (real time, median of repetitions):\n";
    for (const Ratio& ratio : m_ratios) {
        const double num = secondsOf(ratio.numerator);
        const double den = secondsOf(ratio.denominator);
        char line[256];
        if (num < 0 || den <= 0) {
            std::snprintf(line, sizeof line, "  %-52s   not measured\n", ratio.label.c_str());
            out << line;
            continue;
        }
        const double value = num / den * ratio.scale;
        const char* verdict = "";
        if (ratio.target > 0) {
            const bool met = value <= ratio.target;
            m_anyTargetMissed = m_anyTargetMissed || !met;
            verdict = met ? "  target met" : "  TARGET MISSED";
        }
        if (ratio.target > 0)
            std::snprintf(line, sizeof line, "  %-52s %7.2fx  (target <= %.1fx)%s\n",
                          ratio.label.c_str(), value, ratio.target, verdict);
        else
            std::snprintf(line, sizeof line, "  %-52s %7.2fx\n", ratio.label.c_str(), value);
        out << line;
    }
    out.flush();
}
