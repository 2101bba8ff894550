// A console reporter that also keeps each benchmark's real time per iteration (the median when
// repetitions ran, else the single run), so a benchmark program can print its ratios at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vexa_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        continue;
      }
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) {
        name += "/" + run.run_name.args;
      }
      if (run.run_type == Run::RT_Iteration) {
        m_single[name] = run.GetAdjustedRealTime();
      } else if (run.aggregate_name == "median") {
        m_median[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The time of the benchmark named name ("Function" or "Function/args"); 0 when it did not
  // run.
  double Time(const std::string& name) const {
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

}  // namespace vexa_bench
