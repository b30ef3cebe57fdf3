// The controller's two cycles alone, without the window: nanoseconds per
// call. Each benchmark runs seven times; the repetitions become one ROW line
// (metric, median, min, max, unit, target) on stdout, and Google Benchmark's
// own table goes to stderr.
#include "core/regulator.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using regulation::TRegulatorState;

// A regulation period whose set value alternates between two values around
// a fixed real value, so that the inputs are never constant. In band (30.0 /
// 31.0 around 30.5) the error changes sign every call and the demand stays
// bounded; forced (80.0 / 81.0 over 20.0) the cycle only sets the force flags
// and clears the demand.
void regulationPeriod(benchmark::State& bench, double set0, double set1, double realValue,
                      bool forced) {
    TRegulatorState state;
    state.Direction = +1;
    const double setValues[2] = {set0, set1};
    double prop = 10.0;
    std::int32_t integ = 100;
    unsigned period = 0;
    // Google Benchmark's loop: the range-for is how it times, `_` unread.
    for (auto _ : bench) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        double setValue = setValues[period++ & 1];
        benchmark::DoNotOptimize(setValue);
        benchmark::DoNotOptimize(realValue);
        benchmark::DoNotOptimize(prop);
        benchmark::DoNotOptimize(integ);
        regulation::RegulationCycle(state, setValue, realValue, prop, integ);
        benchmark::DoNotOptimize(state);
        benchmark::ClobberMemory();
    }
    if (state.ForceOpen != forced || state.ForceClose)
        bench.SkipWithError(forced ? "the cycle did not force" : "the cycle left the band");
}

// A tick while the valve moves: a full travel's demand is issued open, then
// closed, and so on, so every tick drives an output and moves the position.
// Renewing the demand and counting the moving ticks cost a predictable
// branch and an add per tick.
void refreshMoving(benchmark::State& bench) {
    TRegulatorState state;
    std::int32_t korak = 1;
    long moving = 0;
    // Google Benchmark's loop: the range-for is how it times, `_` unread.
    for (auto _ : bench) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        if (state.OutLevel == 0)
            state.OutLevel = state.Position == 0 ? regulation::TravelSteps
                                                 : -static_cast<int>(regulation::TravelSteps);
        benchmark::DoNotOptimize(korak);
        int percent = regulation::RefreshCycle(state, korak);
        benchmark::DoNotOptimize(percent);
        moving += state.Opening | state.Closing;
        benchmark::ClobberMemory();
    }
    if (moving != static_cast<long>(bench.iterations()))
        bench.SkipWithError("the valve stood still");
}

double toNanoseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond:
        return value;
    case benchmark::kMicrosecond:
        return value * 1e3;
    case benchmark::kMillisecond:
        return value * 1e6;
    case benchmark::kSecond:
        return value * 1e9;
    }
    return value;
}

// Whether a run ended by SkipWithError, and so has no timings. Google
// Benchmark 1.7 (Debian 12) flags that in Run::error_occurred; 1.8 and later
// (Debian 13) replaced it by Run::skipped, an enum that is zero for a run that
// went through. The int overload wins where its member exists.
template <typename BenchmarkRun>
auto endedWithoutTimings(const BenchmarkRun& run, int /*preferred*/)
    -> decltype(static_cast<bool>(run.error_occurred)) {
    return run.error_occurred;
}
template <typename BenchmarkRun>
bool endedWithoutTimings(const BenchmarkRun& run, long /*fallback*/) {
    return static_cast<bool>(run.skipped);
}

// Google Benchmark's console table, and the repetitions of every benchmark
// kept for the ROW lines.
class RowReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (endedWithoutTimings(run, 0)) {
                failed_ = true;
                continue;
            }
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            if (samples_.find(name) == samples_.end())
                order_.push_back(name);
            samples_[name].push_back(toNanoseconds(run.GetAdjustedRealTime(), run.time_unit));
        }
    }

    bool failed() const { return failed_; }

    void printRows() const {
        for (const std::string& name : order_) {
            std::vector<double> values = samples_.at(name);
            std::sort(values.begin(), values.end());
            const std::size_t n = values.size();
            const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
            std::printf("ROW\t%s\t%.2f\t%.2f\t%.2f\tns\ta few ns\n", name.c_str(), median,
                        values.front(), values.back());
        }
        std::fflush(stdout);
    }

private:
    std::vector<std::string> order_;
    std::map<std::string, std::vector<double>> samples_;
    bool failed_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    benchmark::RegisterBenchmark("RegulationCycle, in band", regulationPeriod, 30.0, 31.0, 30.5,
                                 false);
    benchmark::RegisterBenchmark("RegulationCycle, forced", regulationPeriod, 80.0, 81.0, 20.0,
                                 true);
    benchmark::RegisterBenchmark("RefreshCycle, moving valve", refreshMoving);

    // Seven repetitions unless the command line asks otherwise: later flags win.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=7";
    args.insert(args.begin() + 1, repetitions);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    RowReporter reporter(isatty(STDERR_FILENO) ? RowReporter::OO_Defaults
                                               : RowReporter::OO_Tabular);
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRows();
    return reporter.failed() ? 1 : 0;
}
