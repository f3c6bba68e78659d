#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// One figure of the summary: numerator time / denominator time, measured in
// the same run. A target of 0 means "shown, not judged".
struct Ratio {
    std::string label;
    std::string numerator;   // benchmark "function/args", e.g. "FaceLookup/1000000"
    std::string denominator;
    double target = 0;
    double scale = 1;        // applied to the ratio, e.g. to get a per-call figure
};

// Passes every report on to the normal display reporter, keeps the real time
// of each benchmark (the median when there are repetitions) and prints the
// ratios after the last one.
class RatioReporter : public benchmark::BenchmarkReporter
{
public:
    RatioReporter(benchmark::BenchmarkReporter* display, std::vector<Ratio> ratios);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // A benchmark failed, or a judged ratio missed its target.
    bool anyError() const { return m_anyError; }
    bool anyTargetMissed() const { return m_anyTargetMissed; }

private:
    struct Times {
        double median = -1;           // seconds, from the "median" aggregate
        std::vector<double> samples;  // seconds, one per repetition
    };
    double secondsOf(const std::string& name) const; // < 0 when not measured

    benchmark::BenchmarkReporter* m_display;
    std::vector<Ratio> m_ratios;
    std::map<std::string, Times> m_times;
    bool m_anyError = false;
    bool m_anyTargetMissed = false;
};
