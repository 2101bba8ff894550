// Benchmarks of the record file beside the raw cost of moving the same bytes: loading a store of
// 10,000 records of 3,720 bytes and copying every record out, against one plain read of the file;
// writing the store, against a plain write and flush of two files of the same size; removing
// every other record of stores of 2,048 to 16,384 records (the user store's purge), against a
// plain compaction of the same bytes. Prints the ratios at the end; the goal is at most 2 for
// reads and writes, and a removal whose time doubles (not quadruples) with the store.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "foundation/store/record_file.h"
#include "platform/base/secret_bytes.h"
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

// Fills file with count records (untimed by the callers).
void FillRecords(vexa::RecordFile& file, int count) {
  file.RemoveAll();
  std::vector<std::uint8_t> record(kRecordBytes);
  for (int i = 0; i < count; ++i) {
    record[0] = static_cast<std::uint8_t>(i);
    file.Add(record.data());
  }
}

std::vector<int> EveryOther(int count) {
  std::vector<int> indexes;
  for (int i = 0; i < count; i += 2) {
    indexes.push_back(i);
  }
  return indexes;
}

// Times remove on a store of range(0) records filled afresh (untimed) before each run, given
// the indexes of every other record.
template <typename Remove>
void TimeRemovals(benchmark::State& state, Remove remove) {
  const int count = static_cast<int>(state.range(0));
  vexa::RecordFile file(kStorePath, kRecordBytes);
  const std::vector<int> indexes = EveryOther(count);
  for (auto _ : state) {
    state.PauseTiming();
    FillRecords(file, count);
    state.ResumeTiming();
    if (!remove(file, indexes)) {
      state.SkipWithError("RemoveAt failed");
      break;
    }
  }
}

// The purge: one call for every other record.
void RemoveEveryOther(benchmark::State& state) {
  TimeRemovals(state, [](vexa::RecordFile& file, const std::vector<int>& indexes) {
    return file.RemoveAt(indexes) == 0;
  });
}

// The same removals one record at a time, from the last down, as the purge made them before the
// batch call: every call moves the whole tail.
void RemoveEveryOtherOneByOne(benchmark::State& state) {
  TimeRemovals(state, [](vexa::RecordFile& file, const std::vector<int>& indexes) {
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
      if (file.RemoveAt(*it) != 0) {
        return false;
      }
    }
    return true;
  });
}

// The least the removal can cost: each kept record of a plain buffer moved down once, the freed
// tail wiped, as the record file does.
void RawCompactEveryOther(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::uint8_t> records(std::size_t(count) * kRecordBytes, 0x5A);
  for (auto _ : state) {
    std::size_t write = 0;
    for (int i = 1; i < count; i += 2) {
      std::memmove(records.data() + write, records.data() + std::size_t(i) * kRecordBytes,
                   kRecordBytes);
      write += kRecordBytes;
    }
    plat::SecureWipe(records.data() + write, records.size() - write);
    benchmark::DoNotOptimize(records.data());
  }
}

BENCHMARK(RecordFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each run refills the store untimed, which costs far more than the removal: a fixed count of
// runs keeps the benchmark short.
BENCHMARK(RemoveEveryOther)->RangeMultiplier(2)->Range(2048, 16384)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(RawCompactEveryOther)->RangeMultiplier(2)->Range(2048, 16384)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
// A few seconds per run at 16,384 records: one iteration is enough to see the growth.
BENCHMARK(RemoveEveryOtherOneByOne)->RangeMultiplier(2)->Range(2048, 16384)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void PrintRatio(const bench::MedianReporter& reporter, const char* label, const std::string& ours,
                const std::string& raw) {
  const double a = reporter.Seconds(ours);
  const double b = reporter.Seconds(raw);
  if (a <= 0 || b <= 0) {
    return;
  }
  const double ratio = a / b;
  std::printf("%s ratio: %.2f (goal <= 2)%s\n", label, ratio, ratio <= 2.0 ? "" : "  MISSED");
}

// Per store size: each removal's time, its ratio to the plain compaction, and how much it grew
// from the size before (2 is linear, 4 quadratic).
void PrintGrowth(const bench::MedianReporter& reporter) {
  double previous[2] = {0, 0};
  for (int count = 2048; count <= 16384; count *= 2) {
    const std::string arg = "/" + std::to_string(count);
    const double batch = reporter.Seconds("RemoveEveryOther" + arg) * 1e3;
    const double raw = reporter.Seconds("RawCompactEveryOther" + arg) * 1e3;
    const double single = reporter.Seconds("RemoveEveryOtherOneByOne" + arg) * 1e3;
    if (batch <= 0 || raw <= 0) {
      continue;
    }
    std::printf("remove every other of %5d: %8.2f ms, raw %8.2f ms, ratio %.2f", count, batch,
                raw, batch / raw);
    if (previous[0] > 0) {
      std::printf(", growth x%.2f", batch / previous[0]);
    }
    if (single > 0) {
      std::printf("; one by one %9.1f ms", single);
      if (previous[1] > 0) {
        std::printf(", growth x%.2f", single / previous[1]);
      }
    }
    std::printf("\n");
    previous[0] = batch;
    previous[1] = single;
  }
}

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
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "read", "RecordFileRead", "RawRead");
  PrintRatio(reporter, "write", "RecordFileWrite", "RawWrite");
  PrintGrowth(reporter);
  benchmark::Shutdown();
  g_machine = nullptr;
  return 0;
}
