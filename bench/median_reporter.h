// A console reporter that also keeps each benchmark's time for the ratios a benchmark program
// prints at its end: the median when the runs are repeated (--benchmark_repetitions), else the
// single run's. Names are the function name, then "/" and the arguments when there are any.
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
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration) {
        m_single[name] = seconds;
      } else if (run.aggregate_name == "median") {
        m_median[name] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Real time per iteration in seconds; 0 when the benchmark did not run.
  double Seconds(const std::string& name) const {
    auto median = m_median.find(name);
    if (median != m_median.end()) {
      return median->second;
    }
    auto single = m_single.find(name);
    return single != m_single.end() ? single->second : 0;
  }

 private:
  std::map<std::string, double> m_single;
  std::map<std::string, double> m_median;
};

}  // namespace bench
