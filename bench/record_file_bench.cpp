// Benchmarks of the record file beside the raw cost of moving the same bytes: loading a store of
// 10,000 records of 3,720 bytes and copying every record out, against one plain read of the file;
// writing the store, against a plain write and flush of two files of the same size. Prints the
// two ratios at the end; the goal is at most 2 for each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/store/record_file.h"
#include "platform/machine/file_system.h"
#include "platform/machine/machine.h"
#include "platform/testing/temp_machine.h"

namespace {

constexpr char kStorePath[] = "C:\\SysData\\User.db";
constexpr int kRecords = 10000;
constexpr std::uint32_t kRecordBytes = 3720;

plat::testing::TempMachine* g_machine = nullptr;

std::string Host(const std::string& windows_path) { return g_machine->Host(windows_path); }

std::uint64_t StoreBytes() {
  return vexa::RecordFile::kHeaderBytes + std::uint64_t{kRecords} * kRecordBytes;
}

void FillStore(vexa::RecordFile& file) {
  std::vector<std::uint8_t> record(kRecordBytes);
  for (int i = 0; i < kRecords; ++i) {
    for (std::uint32_t j = 0; j < kRecordBytes; ++j) {
      record[j] = static_cast<std::uint8_t>(i * 31 + j * 7);
    }
    file.Add(record.data());
  }
}

void RecordFileRead(benchmark::State& state) {
  vexa::RecordFile file(kStorePath, kRecordBytes);
  std::vector<std::uint8_t> record(kRecordBytes);
  // The first read allocates the object's buffer, as the raw case allocates its own before
  // timing; later reads reuse it.
  if (file.ReadFile() != 0) {
    state.SkipWithError("ReadFile failed");
    return;
  }
  for (auto _ : state) {
    if (file.ReadFile() != 0) {
      state.SkipWithError("ReadFile failed");
      break;
    }
    for (int i = 0; i < file.GetCount(); ++i) {
      file.GetAt(i, record.data());
      benchmark::DoNotOptimize(record.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * StoreBytes()));
}

void RawRead(benchmark::State& state) {
  plat::FileSystem& fs = g_machine->machine().fs();
  const std::string path = Host(kStorePath);
  std::vector<std::uint8_t> buffer(StoreBytes());
  for (auto _ : state) {
    auto file = fs.Open(path, plat::OpenMode::Read);
    if (!file.ok()) {
      state.SkipWithError("open failed");
      break;
    }
    auto got = (*file)->ReadAt(0, buffer.data(), buffer.size());
    if (!got.ok() || *got != buffer.size()) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * StoreBytes()));
}

void RecordFileWrite(benchmark::State& state) {
  vexa::RecordFile file(kStorePath, kRecordBytes);
  if (file.ReadFile() != 0) {
    state.SkipWithError("ReadFile failed");
    return;
  }
  for (auto _ : state) {
    if (file.WriteFile() != 0) {
      state.SkipWithError("WriteFile failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * StoreBytes()));
}

void RawWrite(benchmark::State& state) {
  plat::FileSystem& fs = g_machine->machine().fs();
  const std::string paths[] = {Host("C:\\SysData\\Raw.db"), Host("C:\\SysData\\Raw.db~")};
  std::vector<std::uint8_t> image(StoreBytes(), 0x5A);
  for (auto _ : state) {
    for (const std::string& path : paths) {
      auto file = fs.Open(path, plat::OpenMode::CreateTruncate);
      if (!file.ok() || !(*file)->WriteAt(0, image.data(), image.size()).ok() ||
          !(*file)->Flush().ok() || !(*file)->Close().ok()) {
        state.SkipWithError("write failed");
        break;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * StoreBytes()));
}

BENCHMARK(RecordFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Shows the runs as usual and keeps each one's time for the ratios: the median when the runs are
// repeated (--benchmark_repetitions), else the single run's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        continue;
      }
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration) {
        m_single[name] = run.GetAdjustedRealTime();
      } else if (run.aggregate_name == "median") {
        m_median[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatio(const char* label, const std::string& ours, const std::string& raw) const {
    double a = Time(ours);
    double b = Time(raw);
    if (a <= 0 || b <= 0) {
      return;
    }
    double ratio = a / b;
    std::printf("%s ratio: %.2f (goal <= 2)%s\n", label, ratio, ratio <= 2.0 ? "" : "  MISSED");
  }

 private:
  double Time(const std::string& name) const {
    auto median = m_median.find(name);
    if (median != m_median.end()) {
      return median->second;
    }
    auto single = m_single.find(name);
    return single != m_single.end() ? single->second : 0;
  }

  std::map<std::string, double> m_single;
  std::map<std::string, double> m_median;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  plat::testing::TempMachine machine;
  g_machine = &machine;
  if (!machine.machine().fs().CreateFolder(Host("C:\\SysData")).ok()) {
    std::fprintf(stderr, "cannot create the store folder\n");
    return 1;
  }
  {
    vexa::RecordFile file(kStorePath, kRecordBytes);
    FillStore(file);
    if (file.WriteFile() != 0) {
      std::fprintf(stderr, "cannot write the store\n");
      return 1;
    }
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("read", "RecordFileRead", "RawRead");
  reporter.PrintRatio("write", "RecordFileWrite", "RawWrite");
  benchmark::Shutdown();
  g_machine = nullptr;
  return 0;
}
