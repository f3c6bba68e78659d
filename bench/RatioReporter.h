#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One figure of the summary: numerator time / denominator time, measured in
// the same run.
struct Ratio {
    Ratio(std::string label_, std::string numerator_, std::string denominator_, double target_ = 0,
          double scale_ = 1, std::string counter_ = {})
        : label(std::move(label_))
        , numerator(std::move(numerator_))
        , denominator(std::move(denominator_))
        , target(target_)
        , scale(scale_)
        , counter(std::move(counter_))
    {
    }

    std::string label;
    std::string numerator;   // benchmark "function/args", e.g. "FaceLookup/1000000"
    std::string denominator; // empty: the numerator's counter is the figure

    double target;       // 0: shown, not judged
    double scale;        // applied to the ratio, e.g. to get a per-call figure
    std::string counter; // compare this user counter instead of the time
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

    // Some benchmark failed.
    bool anyError() const { return m_anyError; }

private:
    // One figure of one benchmark: a time in seconds or a counter.
    struct Figures {
        double median = -1;          // from the "median" aggregate
        std::vector<double> samples; // one per repetition
    };
    double valueOf(const std::string& name, const std::string& counter) const; // < 0 when not measured

    benchmark::BenchmarkReporter* m_display;
    std::vector<Ratio> m_ratios;
    std::map<std::string, Figures> m_figures; // by "name" or "name counter"
    bool m_anyError = false;
};
