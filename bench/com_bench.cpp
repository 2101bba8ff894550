// A call to an object in a local server (another process) with two BSTR and two VARIANT
// arguments, round trip, beside a raw request/reply of the same sizes over a Unix socket pair
// with a forked echo process, measured in the same run. Prints the ratio at the end (goal: at
// most 3). The server is the test local server program, registered in a temporary machine.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/com/activation.h"
#include "platform/com/local/activation.h"
#include "platform/com/local/marshal_call.h"
#include "platform/com/local/marshal_value.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/temp_machine.h"
#include "tests/com_server/com_test_interface.h"

namespace {

using namespace comtest;  // NOLINT: benchmark code

IDispatch* g_object = nullptr;
int g_raw_socket = -1;
std::size_t g_request_bytes = 0;
std::size_t g_reply_bytes = 0;

// The caller's side of Exchange(text, [in,out] reply, value, [out] echoed).
struct ExchangeCall {
  Variant text{std::u16string_view(u"\u5F20\u4E09 <zhangsan@example.com>")};
  Variant reply{std::u16string_view(u"previous reply text")};
  Variant value{static_cast<LONG>(123456)};
  Variant echoed;
  Variant reply_ref;
  Variant echoed_ref;
  VARIANT rgvarg[4];
  DISPPARAMS params;
  ExchangeCall() {
    reply_ref.SetReference(reply.get());
    echoed_ref.SetReference(echoed.get());
    rgvarg[3] = *text;
    rgvarg[2] = *reply_ref;
    rgvarg[1] = *value;
    rgvarg[0] = *echoed_ref;
    params = DISPPARAMS{rgvarg, nullptr, 4, 0};
  }
};

void ComCall(benchmark::State& state) {
  ExchangeCall call;
  for (auto _ : state) {
    call.reply.SetUtf16(u"previous reply text");  // the server appends to it
    HRESULT hr = g_object->Invoke(kDispidExchange, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                  &call.params, nullptr, nullptr, nullptr);
    if (hr != S_OK) {
      state.SkipWithError("call failed");
      break;
    }
  }
}

bool SendAll(int fd, const std::vector<char>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t rc = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (rc <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(rc);
  }
  return true;
}

bool ReceiveAll(int fd, std::vector<char>& bytes) {
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t rc = recv(fd, bytes.data() + got, bytes.size() - got, 0);
    if (rc <= 0) {
      return false;
    }
    got += static_cast<std::size_t>(rc);
  }
  return true;
}

void RawSocketPair(benchmark::State& state) {
  std::vector<char> request(g_request_bytes, 'q');
  std::vector<char> reply(g_reply_bytes);
  for (auto _ : state) {
    if (!SendAll(g_raw_socket, request) || !ReceiveAll(g_raw_socket, reply)) {
      state.SkipWithError("raw exchange failed");
      break;
    }
  }
}

BENCHMARK(ComCall)->UseRealTime();
BENCHMARK(RawSocketPair)->UseRealTime();

// The sizes of our request and reply frames, so the raw exchange moves as many bytes.
void MeasureFrames() {
  ExchangeCall call;
  std::vector<std::uint8_t> request;
  TypeDescription description = ComTestDescription();
  if (SUCCEEDED(EncodeInvokeRequest(description, kDispidExchange, DISPATCH_METHOD, &call.params,
                                    &request, nullptr))) {
    g_request_bytes = request.size() + wire::kFrameHeaderBytes;
  }
  // The reply: HRESULT, argument error, no exception, an empty result, then the [in,out] text
  // as the server leaves it and the echoed value (see marshal_call.cpp for the layout).
  wire::ByteWriter reply;
  reply.U32(0);
  reply.U32(0);
  reply.U8(0);
  Variant empty;
  static_cast<void>(WriteVariant(reply, *empty));
  reply.U32(2);
  std::u16string grown(BstrView(call.text->bstrVal));
  grown += u"|";
  grown += BstrView(call.reply->bstrVal);
  Variant grown_text{std::u16string_view(grown)};
  static_cast<void>(WriteVariant(reply, *grown_text));
  static_cast<void>(WriteVariant(reply, *call.value));
  g_reply_bytes = reply.bytes().size() + wire::kFrameHeaderBytes;
}

// Answers each request of g_request_bytes with g_reply_bytes until the socket closes.
void RunEcho(int fd) {
  std::vector<char> request(g_request_bytes);
  std::vector<char> reply(g_reply_bytes, 'r');
  while (ReceiveAll(fd, request) && SendAll(fd, reply)) {
  }
  _exit(0);
}

void PrintRatio(const vexa_bench::RatioReporter& reporter) {
  double ours = reporter.Time("ComCall");
  double raw = reporter.Time("RawSocketPair");
  if (ours > 0 && raw > 0) {
    double ratio = ours / raw;
    std::printf("call ratio: %.2f (goal <= 3)%s\n", ratio, ratio <= 3.0 ? "" : "  MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  MeasureFrames();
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
    HRESULT hr = CoCreateInstance(CLSID_ComTestObject, nullptr, CLSCTX_LOCAL_SERVER, IID_IComTest,
                                  reinterpret_cast<void**>(&g_object));
    if (FAILED(hr)) {
      std::fprintf(stderr, "cannot create the object: 0x%08X\n", static_cast<unsigned>(hr));
      result = 1;
    } else {
      vexa_bench::RatioReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      PrintRatio(reporter);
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
