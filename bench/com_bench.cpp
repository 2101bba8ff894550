// Calls to an object in a local server (another process), round trip, each beside a raw round
// trip of the same bytes over a Unix stream socket to a forked echo process: a request of our
// request frame's size, answered by a reply of our reply frame's size, the raw client reusing its
// buffers. Two calls: `Echo` sends a BSTR of 1K to 1M characters and gets it back as the result;
// `Exchange` sends two strings of 32 to 1M characters ([in] BSTR, [in] VARIANT) and gets two back
// ([in,out] BSTR, [out] VARIANT), the long strings in and out. Both sides are timed the same way
// (wall clock, repeated, medians); the ratio is printed per call and size at the end (goal: at
// most 3). The server is the test local server program, registered in a temporary machine.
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
#include "bench/smallest.h"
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
const std::int64_t kEchoSizes[] = {1 << 10, 1 << 14, 1 << 18, 1 << 20};
const std::int64_t kExchangeSizes[] = {32, 1 << 10, 1 << 14, 1 << 16, 1 << 20};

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

// The frames our call sends and receives: the raw round trip moves as many bytes each way.
struct FrameSizes {
  std::size_t request_payload = 0;
  std::size_t reply_payload = 0;
};

// The reply of a call that succeeded: HRESULT, argument error, no exception, the [retval] value,
// then the [out] and [in,out] values (see marshal_call.cpp for the layout).
std::size_t ReplyPayloadBytes(const VARIANT& result, std::vector<const VARIANT*> outs) {
  wire::ByteWriter reply;
  reply.U32(0);
  reply.U32(0);
  reply.U8(0);
  static_cast<void>(WriteVariant(reply, result));
  reply.U32(static_cast<std::uint32_t>(outs.size()));
  for (const VARIANT* value : outs) {
    static_cast<void>(WriteVariant(reply, *value));
  }
  return reply.bytes().size();
}

std::size_t RequestPayloadBytes(DISPID dispid, DISPPARAMS& params) {
  std::vector<std::uint8_t> request;
  if (FAILED(EncodeInvokeRequest(ComTestDescription(), dispid, DISPATCH_METHOD, &params, &request,
                                 nullptr))) {
    return 0;
  }
  return request.size();
}

// Echo: [in] BSTR text, [out,retval] BSTR, the same text back.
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

FrameSizes EchoFrames(std::int64_t units) {
  Variant text{std::u16string_view(Text(units))};
  VARIANT argument = *text;
  DISPPARAMS params{&argument, nullptr, 1, 0};
  return FrameSizes{RequestPayloadBytes(kDispidEcho, params), ReplyPayloadBytes(*text, {})};
}

// Exchange with long strings in and out: [in] BSTR text and [in] VARIANT value of units
// characters each; [in,out] BSTR reply, empty going in, comes back as text + "|"; [out] VARIANT
// echoed comes back as a copy of value.
struct ExchangeCall {
  explicit ExchangeCall(std::int64_t units)
      : text(Text(units)), value(std::u16string_view(Text(units))) {
    ResetReply();
  }
  // The arguments last first, as DISPPARAMS holds them.
  DISPPARAMS Params() {
    arguments[3].vt = VT_BSTR;
    arguments[3].bstrVal = text.get();
    arguments[2].vt = VT_BYREF | VT_BSTR;
    arguments[2].pbstrVal = reply.Receive();
    *arguments[2].pbstrVal = SysAllocStringLen(nullptr, 0);
    arguments[1] = *value;
    arguments[0].vt = VT_BYREF | VT_VARIANT;
    arguments[0].pvarVal = echoed.get();
    return DISPPARAMS{arguments, nullptr, 4, 0};
  }
  void ResetReply() { echoed.Clear(); }
  bool Answered(std::int64_t units) const {
    return static_cast<std::int64_t>(SysStringLen(reply.get())) == units + 1 &&
           echoed.vt() == VT_BSTR &&
           static_cast<std::int64_t>(SysStringLen(echoed->bstrVal)) == units;
  }

  Bstr text;
  Bstr reply;
  Variant value;
  Variant echoed;
  VARIANTARG arguments[4] = {};
};

void ComExchange(benchmark::State& state) {
  ExchangeCall call(state.range(0));
  for (auto _ : state) {
    DISPPARAMS params = call.Params();
    HRESULT hr = g_object->Invoke(kDispidExchange, GUID_NULL, LOCALE_USER_DEFAULT,
                                  DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    if (hr != S_OK || !call.Answered(state.range(0))) {
      state.SkipWithError("call failed");
      break;
    }
    call.ResetReply();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2 * 4);
}

FrameSizes ExchangeFrames(std::int64_t units) {
  ExchangeCall call(units);
  DISPPARAMS params = call.Params();
  FrameSizes sizes;
  sizes.request_payload = RequestPayloadBytes(kDispidExchange, params);
  Variant reply{std::u16string_view(Text(units) + u"|")};
  Variant empty;
  sizes.reply_payload = ReplyPayloadBytes(*empty, {reply.get(), call.value.get()});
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
void RawRoundTrip(benchmark::State& state, const FrameSizes& sizes, std::int64_t string_bytes) {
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
  state.SetBytesProcessed(state.iterations() * string_bytes);
}

void RawEcho(benchmark::State& state) {
  RawRoundTrip(state, EchoFrames(state.range(0)), state.range(0) * 2 * 2);
}

void RawExchange(benchmark::State& state) {
  RawRoundTrip(state, ExchangeFrames(state.range(0)), state.range(0) * 2 * 4);
}

// The first calls of a size fault in the memory both ends then reuse; they are not timed.
// The smallest setting makes one call of each case: it checks that the benchmark runs, nothing more.
template <std::size_t N>
void Register(const char* name, void (*function)(benchmark::State&),
              const std::int64_t (&sizes)[N], bool smallest) {
  benchmark::internal::Benchmark* benchmark = benchmark::RegisterBenchmark(name, function);
  for (std::int64_t size : sizes) {
    benchmark->Arg(size);
  }
  benchmark->UseRealTime();
  if (smallest) {
    benchmark->Iterations(1);
  } else {
    benchmark->MinWarmUpTime(1.0)->MinTime(1.0)->Repetitions(kRepetitions);
    benchmark->DisplayAggregatesOnly(true);
  }
}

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

template <std::size_t N>
bool PrintRatios(const bench::MedianReporter& reporter, const char* call,
                 const std::int64_t (&sizes)[N]) {
  bool met = true;
  for (std::int64_t size : sizes) {
    std::string args = std::to_string(size);
    double ours = reporter.Seconds(std::string("Com") + call + "/" + args);
    double raw = reporter.Seconds(std::string("Raw") + call + "/" + args);
    if (ours <= 0 || raw <= 0) {
      std::printf("%s ratio at %s characters: not measured\n", call, args.c_str());
      met = false;
      continue;
    }
    double ratio = ours / raw;
    met = met && ratio <= 3.0;
    std::printf("%-8s ratio at %7s characters: %.2f (median %.1f us against %.1f us; goal <= 3)%s\n",
                call, args.c_str(), ratio, ours * 1e6, raw * 1e6, ratio <= 3.0 ? "" : "  MISSED");
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smallest = bench::TakeSmallest(&argc, argv);
  Register("ComEcho", ComEcho, kEchoSizes, smallest);
  Register("RawEcho", RawEcho, kEchoSizes, smallest);
  Register("ComExchange", ComExchange, kExchangeSizes, smallest);
  Register("RawExchange", RawExchange, kExchangeSizes, smallest);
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
      PrintRatios(reporter, "Echo", kEchoSizes);
      PrintRatios(reporter, "Exchange", kExchangeSizes);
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
