// Kestrin.exe on a temporary machine, each figure beside a baseline measured in the same run:
//   ColdActivation (no hub running: CoCreateInstance of Kestrin.Vexa until its first method
//   returns) beside ProgramAndRoundTrip (starting this program as a trivial echo process and one
//   Unix-socket round trip with it); goal: at most 3.
//   ForwardedCall (IVexa.GetUsersString: client -> hub -> the hub's in-process CertAdmin) beside
//   DirectCall (IComTest.OutStartsEmpty of the test local server: the same two [out] VARIANTs,
//   answered by the server object itself); goal: at most 1.5.
// Then the hub's resident memory after 100 and after 1,100 create/call/release cycles made by
// 10 client threads, each object on its own connection; goal: no growth beyond noise.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/median_reporter.h"
#include "interfaces/kestrin_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/com/local/activation.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/temp_machine.h"
#include "tests/com_server/com_test_interface.h"
#include "tests/hub/dispatch_call.h"
#include "tests/hub/hub_processes.h"

// Passed to posix_spawn so the echo child gets this process's environment.
extern char** environ;

namespace {

using namespace plat;  // NOLINT: benchmark code
using kestrin::testing::Call;
using kestrin::testing::Reference;

// Set once in Run before any benchmark; KillHubs and HubResidentKb pass it with KESTRIN_FILE to
// HubProcesses to find the hubs of this temporary machine.
std::string g_machine_root;
// Absolute path of this executable, set in main; ProgramAndRoundTrip spawns it with --echo.
std::string g_self;
// The test server's object, created in Run before the benchmarks run and released after the memory
// cycles; DirectCall calls it with no null check, so it must be set before RunSpecifiedBenchmarks.
IDispatch* g_trivial = nullptr;

// Sends SIGKILL to every listed hub, then polls each millisecond and returns only once
// HubProcesses lists none.
void KillHubs() {
  for (pid_t pid : kestrin::testing::HubProcesses(KESTRIN_FILE, g_machine_root)) {
    kill(pid, SIGKILL);
  }
  while (!kestrin::testing::HubProcesses(KESTRIN_FILE, g_machine_root).empty()) {
    usleep(1000);
  }
}

// Invokes dispid 3 with both Variants by reference; their contents are dropped and callers check
// only the HRESULT against S_OK.
HRESULT UsersCall(IDispatch* vexa) {
  Variant text;
  Variant code;
  return Call(vexa, 3, {Reference(text), Reference(code)});
}

// Hubs are killed with timing paused, so each timed iteration covers CoCreateInstance starting a
// fresh hub plus the first call.
void ColdActivation(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    KillHubs();
    state.ResumeTiming();
    ComPtr<IDispatch> vexa;
    HRESULT hr = CoCreateInstance(kestrin::CLSID_Vexa, nullptr, CLSCTX_ALL, IID_IDispatch,
                                  vexa.ReceiveVoid());
    if (SUCCEEDED(hr)) {
      hr = UsersCall(vexa.get());
    }
    // The release is left out of the timed span, as is the kill.
    state.PauseTiming();
    vexa.Reset();
    state.ResumeTiming();
    // hr holds either the creation's failure or the call's result, so one check covers both.
    if (hr != S_OK) {
      state.SkipWithError("cold activation failed");
      break;
    }
  }
}

// The timed span is socketpair, spawning this program with --echo and the number of pair[1], then
// one byte written on pair[0] and read back; socketpair without SOCK_CLOEXEC leaves pair[1] open
// in the child.
void ProgramAndRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
      state.SkipWithError("socketpair");
      break;
    }
    std::string fd_text = std::to_string(pair[1]);
    std::string flag = "--echo";
    char* argv[] = {g_self.data(), flag.data(), fd_text.data(), nullptr};
    pid_t child = -1;
    char byte = 'q';
    bool ok = posix_spawn(&child, g_self.c_str(), nullptr, nullptr, argv, environ) == 0 &&
              write(pair[0], &byte, 1) == 1 && read(pair[0], &byte, 1) == 1;
    state.PauseTiming();
    close(pair[0]);
    close(pair[1]);
    // child stays -1 unless posix_spawn started a process, so waitpid runs only for a real child.
    if (child > 0) {
      waitpid(child, nullptr, 0);
    }
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("echo process failed");
      break;
    }
  }
}

// The object is made outside the loop so iterations time only calls on one live hub; it is
// released when vexa leaves scope.
void ForwardedCall(benchmark::State& state) {
  // The cold runs ended with their hub killed; this creation starts the one measured here.
  ComPtr<IDispatch> vexa;
  if (FAILED(CoCreateInstance(kestrin::CLSID_Vexa, nullptr, CLSCTX_ALL, IID_IDispatch,
                              vexa.ReceiveVoid()))) {
    state.SkipWithError("cannot create the object");
    return;
  }
  for (auto _ : state) {
    if (UsersCall(vexa.get()) != S_OK) {
      state.SkipWithError("forwarded call failed");
      break;
    }
  }
}

// DISPPARAMS is rebuilt per iteration with one positional argument, value by reference, and no
// named arguments; type_seen takes Invoke's result.
void DirectCall(benchmark::State& state) {
  Variant value;
  Variant type_seen;
  for (auto _ : state) {
    VARIANT arguments[] = {Reference(value)};
    DISPPARAMS params{arguments, nullptr, 1, 0};
    if (g_trivial->Invoke(comtest::kDispidOutStartsEmpty, GUID_NULL, LOCALE_USER_DEFAULT,
                          DISPATCH_METHOD, &params, type_seen.get(), nullptr, nullptr) != S_OK) {
      state.SkipWithError("direct call failed");
      break;
    }
  }
}

// Fixed at 20 iterations because each one starts a process; real time is used since most of the
// work runs in other processes, which this process's CPU time would miss.
BENCHMARK(ColdActivation)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramAndRoundTrip)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
// The call benchmarks leave the iteration count to the library.
BENCHMARK(ForwardedCall)->UseRealTime();
BENCHMARK(DirectCall)->UseRealTime();

// Prints only when both medians are positive; for example 60 ms against 25 ms gives 2.40, within a
// goal of 3.0, so no MISSED mark.
void PrintRatio(const bench::MedianReporter& reporter, const char* what, const char* ours,
                const char* base, double goal) {
  const double ours_time = reporter.Seconds(ours);
  const double base_time = reporter.Seconds(base);
  if (ours_time > 0 && base_time > 0) {
    const double ratio = ours_time / base_time;
    std::printf("%s ratio: %.2f (goal <= %.1f)%s\n", what, ratio, goal,
                ratio <= goal ? "" : "  MISSED");
  }
}

// Takes VmRSS from the first listed hub whose status has it: stol skips the spaces after "VmRSS:"
// and stops at " kB"; -1 when no hub is listed or none has the line.
long HubResidentKb() {
  for (pid_t pid : kestrin::testing::HubProcesses(KESTRIN_FILE, g_machine_root)) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) {
        return std::stol(line.substr(6));
      }
    }
  }
  return -1;
}

// threads x cycles of create, call, release.
void Cycles(int threads, int cycles) {
  // Each thread initializes COM for itself; each cycle's ComPtr releases its object at the end of
  // the iteration, and failed creations are skipped silently.
  std::vector<std::thread> clients;
  for (int t = 0; t < threads; ++t) {
    clients.emplace_back([cycles] {
      CoInitialize(nullptr);
      for (int i = 0; i < cycles; ++i) {
        ComPtr<IDispatch> vexa;
        if (SUCCEEDED(CoCreateInstance(kestrin::CLSID_Vexa, nullptr, CLSCTX_ALL, IID_IDispatch,
                                       vexa.ReceiveVoid()))) {
          (void)UsersCall(vexa.get());
        }
      }
      CoUninitialize();
    });
  }
  for (std::thread& client : clients) {
    client.join();
  }
}

// Writes program as the default value of HKCR\CLSID\{clsid}\LocalServer32; the length counts the
// terminating NUL, as REG_SZ data includes it.
void RegisterLocalServer(REFCLSID clsid, const char* program) {
  HKEY key = nullptr;
  std::string path = "CLSID\\" + FormatGuid(clsid) + "\\LocalServer32";
  RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(program),
                 static_cast<DWORD>(std::strlen(program) + 1));
  RegCloseKey(key);
}

// Order matters: the hub and test server are linked in, VEXA.dll copied and registered, both
// classes registered as local servers and activation installed, all before COM is initialized and
// the test object created.
int Run() {
  plat::testing::TempMachine machine;
  g_machine_root = machine.root();
  const char kHub[] = "C:\\WINDOWS\\system32\\Kestrin.exe";
  const char kTrivial[] = "C:\\WINDOWS\\system32\\comtest.exe";
  std::filesystem::create_symlink(KESTRIN_FILE, machine.Host(kHub));
  std::filesystem::create_symlink(COM_TEST_SERVER_PATH, machine.Host(kTrivial));
  std::filesystem::copy_file(VEXA_LIBRARY_FILE, machine.Host("C:\\WINDOWS\\system32\\VEXA.dll"));
  if (RegisterServerLibrary("C:\\WINDOWS\\system32\\VEXA.dll", RegistrarAction::Register) != S_OK) {
    std::fprintf(stderr, "cannot register VEXA.dll\n");
    return 1;
  }
  RegisterLocalServer(kestrin::CLSID_Vexa, kHub);
  RegisterLocalServer(comtest::CLSID_ComTestObject, kTrivial);
  InstallLocalServerActivation();
  CoInitialize(nullptr);
  HRESULT hr = CoCreateInstance(comtest::CLSID_ComTestObject, nullptr, CLSCTX_LOCAL_SERVER,
                                comtest::IID_IComTest, reinterpret_cast<void**>(&g_trivial));
  int result = 0;
  if (FAILED(hr)) {
    std::fprintf(stderr, "cannot create the objects: 0x%08X\n", static_cast<unsigned>(hr));
    result = 1;
  } else {
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "cold activation", "ColdActivation", "ProgramAndRoundTrip", 3.0);
    PrintRatio(reporter, "forwarded call", "ForwardedCall", "DirectCall", 1.5);
    // Hubs left from ForwardedCall are killed so the memory figures come from a hub that only the
    // cycles have used.
    KillHubs();
    Cycles(10, 10);
    // The first 10 x 10 = 100 cycles warm the hub; growth is read across the next 10 x 100 =
    // 1,000, 1,100 in all.
    const long warm_kb = HubResidentKb();
    Cycles(10, 100);
    const long after_kb = HubResidentKb();
    std::printf("hub resident memory: %ld kB after 100 cycles, %ld kB after 1,100 (%+ld kB)\n",
                warm_kb, after_kb, after_kb - warm_kb);
    g_trivial->Release();
    g_trivial = nullptr;
  }
  KillHubs();
  // Each pid listed in starts.log under the temporary machine is sent SIGKILL, ending the test
  // server processes.
  std::ifstream starts(machine.Host("C:\\comtest\\starts.log"));
  long pid = 0;
  while (starts >> pid) {
    kill(static_cast<pid_t>(pid), SIGKILL);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // Echo mode is checked before benchmark::Initialize so the flag never reaches the library; the
  // child exits 0 only if it reads one byte and writes it back.
  if (argc == 3 && std::strcmp(argv[1], "--echo") == 0) {
    const int fd = std::atoi(argv[2]);
    char byte = 0;
    return read(fd, &byte, 1) == 1 && write(fd, &byte, 1) == 1 ? 0 : 1;
  }
  // An absolute path, since posix_spawn does not search PATH.
  g_self = std::filesystem::canonical("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  const int result = Run();
  benchmark::Shutdown();
  return result;
}
