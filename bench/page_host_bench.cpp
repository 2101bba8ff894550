// Loading a page that creates a control and makes 10,000 calls on it in the page host, beside
// the same page with each call replaced by the sum it returns, and the same 10,000 calls made
// from C++ through IDispatch (the control created the same way, the same VT_I4 arguments, the
// result read), measured in the same run. Prints the ratio of the medians and the marginal
// ratio, the calls' own cost (the page less the page without them) over C++ (goal: at most 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "bench/median_reporter.h"
#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/com/unknown.h"
#include "platform/testing/temp_machine.h"
#include "tools/pagehost/page_host.h"

namespace {

using namespace plat;  // NOLINT: the Windows names

constexpr int kCalls = 10000;
constexpr char kLibrary[] = "C:\\WINDOWS\\system32\\ComTest.dll";
constexpr char kPage[] = "C:\\bench\\calls.html";
constexpr char kLoopPage[] = "C:\\bench\\loop.html";
// The sum both sides check: Add(i & 0x3FFF, 1) over i < kCalls.
constexpr long kExpectedSum = [] {
  long sum = 0;
  for (int i = 0; i < kCalls; ++i) {
    sum += (i & 0x3FFF) + 1;
  }
  return sum;
}();

void RunPage(benchmark::State& state, const char* url) {
  pagehost::PageHost host({}, [&](const std::string& line) {
    if (line.find(" line ") != std::string::npos) {
      state.SkipWithError(line.c_str());
    }
  });
  for (auto _ : state) {
    auto visits = host.Open(url);
    if (visits.size() != 1 || visits[0].script_errors != 0) {
      state.SkipWithError("the page failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void PageHostCalls(benchmark::State& state) { RunPage(state, "file:///C:/bench/calls.html"); }
void PageHostLoop(benchmark::State& state) { RunPage(state, "file:///C:/bench/loop.html"); }

void DispatchCalls(benchmark::State& state) {
  for (auto _ : state) {
    CLSID clsid = GUID_NULL;
    ComPtr<IDispatch> control;
    if (FAILED(CLSIDFromProgID(u"ComTest.Control", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IDispatch, control.ReceiveVoid()))) {
      state.SkipWithError("cannot create the control");
      break;
    }
    char16_t name[] = u"Add";
    LPOLESTR names[] = {name};
    DISPID add = DISPID_UNKNOWN;
    control->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &add);
    long sum = 0;
    for (int i = 0; i < kCalls; ++i) {
      VARIANT arguments[2];
      arguments[1].vt = VT_I4;
      arguments[1].lVal = i & 0x3FFF;
      arguments[0].vt = VT_I4;
      arguments[0].lVal = 1;
      DISPPARAMS params{arguments, nullptr, 2, 0};
      Variant result;
      EXCEPINFO exception{};
      UINT argument_error = 0;
      control->Invoke(add, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                      &params, result.get(), &exception, &argument_error);
      sum += ReadI4(*result);
    }
    if (sum != kExpectedSum) {
      state.SkipWithError("wrong sum");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(PageHostCalls)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(PageHostLoop)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(DispatchCalls)->Unit(benchmark::kMillisecond)->Repetitions(7);

void PrintRatio(const bench::MedianReporter& reporter) {
  const double page = reporter.Seconds("PageHostCalls");
  const double loop = reporter.Seconds("PageHostLoop");
  const double cpp = reporter.Seconds("DispatchCalls");
  if (page > 0 && cpp > 0) {
    std::printf("page / C++ ratio: %.2f\n", page / cpp);
    const double marginal = (page - loop) / cpp;
    std::printf("marginal ratio, (page - loop page) / C++: %.2f (goal <= 2)%s\n", marginal,
                marginal <= 2.0 ? "" : "  MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  plat::testing::TempMachine machine;
  std::filesystem::copy_file(COM_TEST_LIBRARY_FILE, machine.Host(kLibrary));
  CoInitialize(nullptr);
  if (FAILED(RegisterServerLibrary(kLibrary, RegistrarAction::Register))) {
    std::fprintf(stderr, "cannot register ComTest.dll\n");
    return 1;
  }
  const std::string page = machine.Host(kPage);
  std::filesystem::create_directories(std::filesystem::path(page).parent_path());
  // The two pages differ only in what makes each term of the sum.
  const std::pair<std::string, const char*> pages[] = {
      {page, "control.Add(i & 0x3FFF, 1)"}, {machine.Host(kLoopPage), "(i & 0x3FFF) + 1"}};
  for (const auto& [path, term] : pages) {
    std::ofstream(path) << "<html><body><script>\n"
                           "var control = new ActiveXObject('ComTest.Control');\n"
                           "var sum = 0;\n"
                           "for (var i = 0; i < " << kCalls << "; ++i) {\n"
                           "  sum += " << term << ";\n"
                           "}\n"
                           "if (sum !== " << kExpectedSum << ") { throw new Error('sum ' + sum); }\n"
                           "</script></body></html>\n";
  }
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter);
  CoFreeUnusedLibraries();
  CoUninitialize();
  return 0;
}
