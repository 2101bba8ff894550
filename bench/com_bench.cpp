// A call to an object in a local server (another process) that sends a BSTR of 1K, 16K, 256K or
// 1M characters and gets it back as the result (`Echo`), round trip, beside a raw round trip of
// the same bytes over a Unix stream socket to a forked echo process: a request of our request
// frame's size, answered by a reply of our reply frame's size, the raw client reusing its
// buffers. Both are timed the same way (wall clock, repeated, medians); the ratio is printed per
// size at the end (goal: at most 3). The server is the test local server program, registered in
// a temporary machine.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "platform/com/activation.h"
#include "platform/com/local/activation.h"
#include "platform/com/local/marshal_call.h"
#include "platform/com/local/marshal_value.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/temp_machine.h"
#include "tests/com_server/com_test_interface.h"

namespace {

using namespace comtest;  // NOLINT: benchmark code

constexpr int kRepetitions = 5;
const std::int64_t kSizes[] = {1 << 10, 1 << 14, 1 << 18, 1 << 20};

IDispatch* g_object = nullptr;
int g_raw_socket = -1;

std::u16string Text(std::int64_t units) {
  std::u16string text(static_cast<std::size_t>(units), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(u'a' + i % 26);
  }
  text[0] = u'\u5F20';  // one unit outside ASCII, as a name would have
  return text;
}

void ComEcho(benchmark::State& state) {
  Variant text{std::u16string_view(Text(state.range(0)))};
  VARIANT argument = *text;
  DISPPARAMS params{&argument, nullptr, 1, 0};
  for (auto _ : state) {
    Variant echoed;
    HRESULT hr = g_object->Invoke(kDispidEcho, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                  &params, echoed.get(), nullptr, nullptr);
    if (hr != S_OK || static_cast<std::int64_t>(SysStringLen(echoed->bstrVal)) != state.range(0)) {
      state.SkipWithError("call failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2 * 2);
}

// The frames our call sends and receives for units characters: the raw round trip moves as many
// bytes each way.
struct FrameSizes {
  std::size_t request_payload = 0;
  std::size_t reply_payload = 0;
};

FrameSizes MeasureFrames(std::int64_t units) {
  FrameSizes sizes;
  Variant text{std::u16string_view(Text(units))};
  VARIANT argument = *text;
  DISPPARAMS params{&argument, nullptr, 1, 0};
  std::vector<std::uint8_t> request;
  if (SUCCEEDED(EncodeInvokeRequest(ComTestDescription(), kDispidEcho, DISPATCH_METHOD, &params,
                                    &request, nullptr))) {
    sizes.request_payload = request.size();
  }
  // The reply: HRESULT, argument error, no exception, the [retval] text, no [out] values (see
  // marshal_call.cpp for the layout).
  wire::ByteWriter reply;
  reply.U32(0);
  reply.U32(0);
  reply.U8(0);
  static_cast<void>(WriteVariant(reply, *text));
  reply.U32(0);
  sizes.reply_payload = reply.bytes().size();
  return sizes;
}

bool SendAll(int fd, const std::uint8_t* data, std::size_t n) {
  std::size_t sent = 0;
  while (sent < n) {
    ssize_t rc = send(fd, data + sent, n - sent, MSG_NOSIGNAL);
    if (rc <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(rc);
  }
  return true;
}

bool ReceiveAll(int fd, std::uint8_t* data, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t rc = recv(fd, data + got, n - got, 0);
    if (rc <= 0) {
      return false;
    }
    got += static_cast<std::size_t>(rc);
  }
  return true;
}

void PutU32(std::uint8_t* at, std::size_t value) {
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

std::size_t GetU32(const std::uint8_t* at) {
  std::size_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<std::size_t>(at[i]) << (8 * i);
  }
  return value;
}

// A raw request: an 8-byte header (the request's payload length, then the reply's) and the
// payload; the reply: an 8-byte header and its payload. The same byte counts as our frames.
void RawEcho(benchmark::State& state) {
  FrameSizes sizes = MeasureFrames(state.range(0));
  std::vector<std::uint8_t> request(wire::kFrameHeaderBytes + sizes.request_payload, 'q');
  PutU32(request.data(), sizes.request_payload);
  PutU32(request.data() + 4, sizes.reply_payload);
  std::vector<std::uint8_t> reply(wire::kFrameHeaderBytes + sizes.reply_payload);
  for (auto _ : state) {
    if (!SendAll(g_raw_socket, request.data(), request.size()) ||
        !ReceiveAll(g_raw_socket, reply.data(), reply.size())) {
      state.SkipWithError("raw exchange failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2 * 2);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  for (std::int64_t size : kSizes) {
    benchmark->Arg(size);
  }
  // The first calls of a size fault in the memory both ends then reuse; they are not timed.
  benchmark->UseRealTime()->MinWarmUpTime(1.0)->MinTime(1.0)->Repetitions(kRepetitions);
  benchmark->DisplayAggregatesOnly(true);
}

BENCHMARK(ComEcho)->Apply(Sizes);
BENCHMARK(RawEcho)->Apply(Sizes);

// Answers each raw request with a reply of the length its header asks for, until the socket
// closes. Buffers grow to the largest size once and are reused.
void RunEcho(int fd) {
  std::vector<std::uint8_t> buffer;
  std::uint8_t header[wire::kFrameHeaderBytes];
  while (ReceiveAll(fd, header, sizeof(header))) {
    std::size_t request = GetU32(header);
    std::size_t reply = GetU32(header + 4);
    if (buffer.size() < wire::kFrameHeaderBytes + std::max(request, reply)) {
      buffer.resize(wire::kFrameHeaderBytes + std::max(request, reply), 'r');
    }
    if (!ReceiveAll(fd, buffer.data(), request)) {
      break;
    }
    PutU32(buffer.data(), reply);
    if (!SendAll(fd, buffer.data(), wire::kFrameHeaderBytes + reply)) {
      break;
    }
  }
  _exit(0);
}

bool PrintRatios(const bench::MedianReporter& reporter) {
  bool met = true;
  for (std::int64_t size : kSizes) {
    std::string args = std::to_string(size);
    double ours = reporter.Seconds("ComEcho/" + args);
    double raw = reporter.Seconds("RawEcho/" + args);
    if (ours <= 0 || raw <= 0) {
      std::printf("ratio at %s characters: not measured\n", args.c_str());
      met = false;
      continue;
    }
    double ratio = ours / raw;
    met = met && ratio <= 3.0;
    std::printf("ratio at %7s characters: %.2f (median %.1f us against %.1f us; goal <= 3)%s\n",
                args.c_str(), ratio, ours * 1e6, raw * 1e6, ratio <= 3.0 ? "" : "  MISSED");
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  // Fork the echo process before any thread exists.
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    std::perror("socketpair");
    return 1;
  }
  pid_t echo = fork();
  if (echo == 0) {
    close(pair[0]);
    RunEcho(pair[1]);
  }
  close(pair[1]);
  g_raw_socket = pair[0];

  int result = 0;
  {
    plat::testing::TempMachine machine;
    const char kProgram[] = "C:\\WINDOWS\\system32\\comtest.exe";
    std::filesystem::create_symlink(COM_TEST_SERVER_PATH, machine.Host(kProgram));
    HKEY key = nullptr;
    std::string path = "CLSID\\" + FormatGuid(CLSID_ComTestObject) + "\\LocalServer32";
    RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kProgram),
                   sizeof(kProgram));
    RegCloseKey(key);
    InstallLocalServerActivation();
    CoInitialize(nullptr);
    HRESULT hr = CoCreateInstance(CLSID_ComTestObject, nullptr, CLSCTX_LOCAL_SERVER, IID_IComTest,
                                  reinterpret_cast<void**>(&g_object));
    if (FAILED(hr)) {
      std::fprintf(stderr, "cannot create the object: 0x%08X\n", static_cast<unsigned>(hr));
      result = 1;
    } else {
      bench::MedianReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      PrintRatios(reporter);
      g_object->Release();
      g_object = nullptr;
    }
    std::ifstream starts(machine.Host("C:\\comtest\\starts.log"));
    long pid = 0;
    while (starts >> pid) {
      kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }
  close(g_raw_socket);
  waitpid(echo, nullptr, 0);
  benchmark::Shutdown();
  return result;
}
