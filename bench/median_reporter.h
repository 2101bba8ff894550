// A console reporter that also keeps each benchmark's times (real and CPU) for the ratios a
// benchmark program prints at its end: the medians when the runs are repeated
// (--benchmark_repetitions), else the single run's. Names are the function name, then "/" and
// the arguments when there are any.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() = default;
  explicit MedianReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        continue;
      }
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) {
        name += "/" + run.run_name.args;
      }
      const double multiplier = benchmark::GetTimeUnitMultiplier(run.time_unit);
      const Times times{run.GetAdjustedRealTime() / multiplier,
                        run.GetAdjustedCPUTime() / multiplier};
      if (run.run_type == Run::RT_Iteration) {
        m_single[name] = times;
      } else if (run.aggregate_name == "median") {
        m_median[name] = times;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Real time per iteration in seconds; 0 when the benchmark did not run.
  double Seconds(const std::string& name) const { return Find(name).real; }
  // The CPU time of the benchmark's thread per iteration in seconds; 0 when it did not run. For
  // work done on that thread alone it is less disturbed by a loaded machine than real time.
  double CpuSeconds(const std::string& name) const { return Find(name).cpu; }

 private:
  struct Times {
    double real = 0;
    double cpu = 0;
  };
  Times Find(const std::string& name) const {
    auto median = m_median.find(name);
    if (median != m_median.end()) {
      return median->second;
    }
    auto single = m_single.find(name);
    return single != m_single.end() ? single->second : Times{};
  }

  std::map<std::string, Times> m_single;
  std::map<std::string, Times> m_median;
};

}  // namespace bench
