// Kestrin.exe with real processes on a temporary machine: the program is linked into the
// machine's system directory with the identity library and the stand-in engine beside it,
// registered by its own "-RegServer" run, and started by COM activation from this process or
// from client processes (kestrin_test_client). Hub processes are found by their program and
// machine in /proc, so a test can count them and kill them. The machine's quiet period before a
// requested shutdown is shortened by its setting.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/cert_admin_interface.h"
#include "interfaces/kestrin_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/com/local/activation.h"
#include "platform/com/local/connection.h"
#include "platform/com/local/server.h"
#include "platform/com/local/wire.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/eventually.h"
#include "platform/testing/temp_machine.h"
#include "tests/hub/dispatch_call.h"
#include "tests/hub/hub_processes.h"

extern char** environ;

namespace kestrin {
namespace {

using namespace plat;  // NOLINT: test code written in the Windows idiom
using plat::testing::Eventually;
using testing::Call;
using testing::Reference;

constexpr char kProgram[] = "C:\\WINDOWS\\system32\\Kestrin.exe";
constexpr char kSettings[] = "[kestrin]\nIdleShutdownMs=300\n";

struct Process {
  pid_t pid = -1;
  int output = -1;  // its standard output
  int error = -1;   // its standard error
};

// Starts program with arguments and VEXA_MACHINE = machine_root.
Process Spawn(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& machine_root) {
  int out[2];
  int err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "VEXA_MACHINE=", 13) != 0) {
      environment.emplace_back(*entry);
    }
  }
  environment.push_back("VEXA_MACHINE=" + machine_root);
  std::vector<char*> envp;
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& entry : argv_text) {
    argv.push_back(entry.data());
  }
  argv.push_back(nullptr);
  Process process;
  EXPECT_EQ(posix_spawn(&process.pid, program.c_str(), &actions, nullptr, argv.data(),
                        envp.data()),
            0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  process.output = out[0];
  process.error = err[0];
  return process;
}

std::string ReadLine(const Process& process) {
  std::string line;
  char c;
  while (read(process.output, &c, 1) == 1 && c != '\n') {
    line += c;
  }
  return line;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Waits for the process; its exit code, or -1 when it did not exit normally.
int Finish(Process& process) {
  int status = 0;
  waitpid(process.pid, &status, 0);
  close(process.output);
  close(process.error);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

VARIANT NullText() {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = nullptr;
  return value;
}

std::string ReadKeyDefault(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return "<missing>";
  }
  char value[512] = {};
  DWORD size = sizeof(value);
  DWORD type = 0;
  LSTATUS rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(value) : "<no value>";
}

class KestrinProcessTest : public ::testing::Test {
 protected:
  KestrinProcessTest() : m_machine({}, kSettings) {}

  void SetUp() override {
    std::filesystem::create_symlink(KESTRIN_FILE, m_machine.Host(kProgram));
    std::filesystem::copy_file(VEXA_LIBRARY_FILE,
                               m_machine.Host("C:\\WINDOWS\\system32\\VEXA.dll"));
    ASSERT_EQ(RegisterServerLibrary("C:\\WINDOWS\\system32\\VEXA.dll", RegistrarAction::Register),
              S_OK);
    std::filesystem::copy_file(OLVAR_STAND_IN_FILE,
                               m_machine.Host("C:\\WINDOWS\\system32\\Olvar.dll"));
    ASSERT_EQ(RunProgram({"-RegServer"}), 0) << m_last_error;
    InstallLocalServerActivation();
    CoInitialize(nullptr);
  }

  // Hubs outlive their clients by design: the machine ends every process it still runs when
  // it goes, after the test, whether it passed or not.
  void TearDown() override { CoUninitialize(); }

  int RunProgram(const std::vector<std::string>& arguments) {
    Process process = Spawn(m_machine.Host(kProgram), arguments, m_machine.root());
    m_last_error = ReadAll(process.error);
    return Finish(process);
  }

  Process StartClient(const std::vector<std::string>& steps) {
    return Spawn(KESTRIN_CLIENT_FILE, steps, m_machine.root());
  }

  // Hub processes of this machine: the program, run with this machine's VEXA_MACHINE.
  std::set<pid_t> HubPids() { return testing::HubProcesses(KESTRIN_FILE, m_machine.root()); }

  // The stand-in engine's records: "pid export args...".
  std::vector<std::vector<std::string>> EngineCalls() {
    std::ifstream log(m_machine.Host("C:\\olvar\\calls.log"));
    std::vector<std::vector<std::string>> calls;
    std::string line;
    while (std::getline(log, line)) {
      std::istringstream in(line);
      std::vector<std::string> fields;
      std::string field;
      while (std::getline(in, field, '\t')) {
        fields.push_back(field);
      }
      fields.erase(fields.begin() + 1);  // the thread
      calls.push_back(fields);
    }
    return calls;
  }
  bool EngineRecorded(const std::string& what) {
    for (const auto& call : EngineCalls()) {
      if (call.at(1) == what) {
        return true;
      }
    }
    return false;
  }

  ComPtr<IDispatch> Create(REFCLSID clsid) {
    ComPtr<IDispatch> object;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, object.ReceiveVoid());
    EXPECT_EQ(hr, S_OK) << std::hex << hr;
    return object;
  }

  plat::testing::TempMachine m_machine;
  std::string m_last_error;
};

TEST_F(KestrinProcessTest, RegistrationRunsWriteAndRemoveTheClasses) {
  const std::string vexa_key = "CLSID\\" + FormatGuid(CLSID_Vexa);
  const std::string jabber_key = "CLSID\\" + FormatGuid(CLSID_JabberMainDll);
  const std::string app_key = "AppID\\" + FormatGuid(APPID_Kestrin);
  EXPECT_EQ(ReadKeyDefault(vexa_key + "\\LocalServer32"), kProgram);
  EXPECT_EQ(ReadKeyDefault(jabber_key + "\\LocalServer32"), kProgram);
  EXPECT_EQ(ReadKeyDefault("Kestrin.Vexa\\CurVer"), "Kestrin.Vexa.1");
  EXPECT_EQ(ReadKeyDefault(app_key), "Kestrin");
  EXPECT_EQ(ReadKeyDefault("TypeLib\\" + FormatGuid(LIBID_KESTRINLib) + "\\1.0"),
            "Kestrin 1.0 Type Library");

  // Any letter case after "/" unregisters; the AppID and CLSID roots stay.
  EXPECT_EQ(RunProgram({"/unregserver"}), 0) << m_last_error;
  EXPECT_EQ(ReadKeyDefault(vexa_key), "<missing>");
  EXPECT_EQ(ReadKeyDefault(jabber_key), "<missing>");
  EXPECT_EQ(ReadKeyDefault("Kestrin.JabberMainDll"), "<missing>");
  EXPECT_EQ(ReadKeyDefault(app_key), "<missing>");
  EXPECT_NE(ReadKeyDefault("AppID"), "<missing>");
  EXPECT_NE(ReadKeyDefault("CLSID"), "<missing>");
  EXPECT_TRUE(HubPids().empty());
}

TEST_F(KestrinProcessTest, AFailedRegistrationRunExitsWithOneAndTheHresult) {
  // The machine's user loses administrator rights: the classes can be neither written nor
  // removed.
  ASSERT_TRUE(m_machine.machine().SetSetting("user", "admin", "no").ok());
  EXPECT_EQ(RunProgram({"-RegServer"}), 1);
  EXPECT_NE(m_last_error.find("RegServer failed: 0x80070005"), std::string::npos) << m_last_error;
  EXPECT_EQ(RunProgram({"-UnregServer"}), 1);
  EXPECT_NE(m_last_error.find("UnregServer failed: 0x8"), std::string::npos) << m_last_error;
  EXPECT_TRUE(HubPids().empty());
}

TEST_F(KestrinProcessTest, ASwitchWithTrailingTextRunsTheServer) {
  Process hub = Spawn(m_machine.Host(kProgram), {"-RegServer", "now"}, m_machine.root());
  // Serving once it listens for its second class.
  const std::string socket = LocalServerSocketPath(m_machine.machine().RunFolder(), CLSID_Vexa);
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(socket); }));
  EXPECT_EQ(HubPids(), std::set<pid_t>{hub.pid});
  // It serves: a creation reaches it instead of starting another hub.
  ComPtr<IDispatch> jabber = Create(CLSID_JabberMainDll);
  ASSERT_TRUE(jabber);
  EXPECT_EQ(HubPids(), std::set<pid_t>{hub.pid});
  EXPECT_EQ(Call(jabber.get(), 4, {}), S_OK);  // ExitKestrin
  jabber.Reset();
  EXPECT_EQ(Finish(hub), 0);
}

TEST_F(KestrinProcessTest, ASecondHubThatCannotOfferItsClassesEndsAtOnce) {
  ComPtr<IDispatch> vexa = Create(CLSID_Vexa);
  ASSERT_TRUE(vexa);
  const std::set<pid_t> first = HubPids();
  // Started by hand beside the serving one, it would otherwise stay pinned with no clients.
  EXPECT_EQ(RunProgram({"-Embedding"}), 1);
  EXPECT_NE(m_last_error.find("cannot serve its classes"), std::string::npos) << m_last_error;
  EXPECT_EQ(HubPids(), first);
  Variant text;
  Variant code;
  EXPECT_EQ(Call(vexa.get(), 3, {Reference(text), Reference(code)}), S_OK);
}

TEST_F(KestrinProcessTest, RacingClientProcessesShareOneHubAndItsLogin) {
  constexpr int kClients = 5;
  std::vector<Process> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(StartClient({"params", "client-" + std::to_string(i), "init"}));
  }
  int initialised = 0;
  for (Process& client : clients) {
    EXPECT_EQ(ReadLine(client), "0x00000000");
    const std::string init = ReadLine(client);
    initialised += init == "0x00000000 0" ? 1 : 0;
    EXPECT_EQ(Finish(client), 0);
  }
  EXPECT_EQ(initialised, kClients);  // one reached the identity service, the rest were told 0
  ASSERT_EQ(HubPids().size(), 1u);
  std::set<std::string> engine_pids;
  for (const auto& call : EngineCalls()) {
    engine_pids.insert(call.at(0));
  }
  EXPECT_EQ(engine_pids, std::set<std::string>{std::to_string(*HubPids().begin())});
  EXPECT_EQ(EngineCalls().size(), static_cast<std::size_t>(kClients));

  // The hub outlived its clients, and the identity service it initialised serves a new one.
  Process late = StartClient({"users"});
  EXPECT_EQ(ReadLine(late), "0x00000000 0");
  EXPECT_EQ(Finish(late), 0);
  EXPECT_EQ(HubPids().size(), 1u);
}

TEST_F(KestrinProcessTest, AClientKilledMidCallLeavesTheHubServingOthers) {
  ComPtr<IDispatch> jabber = Create(CLSID_JabberMainDll);
  ASSERT_TRUE(jabber);
  const std::set<pid_t> hubs = HubPids();
  // The client's second login finds the engine running: the hub logs out, pauses, logs in.
  Process client = StartClient({"login", "li", "login", "wang"});
  EXPECT_EQ(ReadLine(client), "0x00000000");
  ASSERT_TRUE(Eventually([&] { return EngineRecorded("Logout"); }));
  kill(client.pid, SIGKILL);
  EXPECT_EQ(Finish(client), -1);

  // The hub finishes the dead client's call and goes on with ours.
  Variant user = Variant::FromGbk("zhang");
  EXPECT_EQ(Call(jabber.get(), 9, {*user}), S_OK);
  EXPECT_TRUE(EngineRecorded("Login"));
  EXPECT_EQ(HubPids(), hubs);
  EXPECT_EQ(Call(jabber.get(), 4, {}), S_OK);  // ExitKestrin ends the engine
  EXPECT_TRUE(Eventually([&] { return EngineRecorded("InitAndAutoLogin ended"); }));
}

TEST_F(KestrinProcessTest, AHubKilledUnderItsClientFailsTheCallAndAFreshOneStarts) {
  ComPtr<IDispatch> vexa = Create(CLSID_Vexa);
  ASSERT_TRUE(vexa);
  const std::set<pid_t> first = HubPids();
  ASSERT_EQ(first.size(), 1u);
  kill(*first.begin(), SIGKILL);
  ASSERT_TRUE(Eventually([&] { return HubPids().empty(); }));
  Variant text;
  Variant code;
  EXPECT_EQ(Call(vexa.get(), 3, {Reference(text), Reference(code)}), RPC_E_DISCONNECTED);

  ComPtr<IDispatch> again = Create(CLSID_Vexa);
  ASSERT_TRUE(again);
  EXPECT_EQ(HubPids().size(), 1u);
  EXPECT_NE(HubPids(), first);
}

TEST_F(KestrinProcessTest, ExitKestrinEndsTheHubAfterTheQuietPeriodEvenWithClientsLeft) {
  Process holder = StartClient({"init", "hold"});
  EXPECT_EQ(ReadLine(holder), "0x00000000 0");
  EXPECT_EQ(ReadLine(holder), "holding");
  ComPtr<IDispatch> jabber = Create(CLSID_JabberMainDll);
  ASSERT_TRUE(jabber);
  EXPECT_EQ(HubPids().size(), 1u);
  EXPECT_EQ(Call(jabber.get(), 4, {}), S_OK);
  ASSERT_TRUE(Eventually([&] { return HubPids().empty(); }));
  EXPECT_EQ(Call(jabber.get(), 4, {}), RPC_E_DISCONNECTED);
  kill(holder.pid, SIGKILL);
  Finish(holder);
}

TEST_F(KestrinProcessTest, AnObjectCreatedAfterExitKestrinKeepsTheHubUntilItIsReleased) {
  // A quiet period long enough for this process to create an object within it on a busy machine.
  ASSERT_TRUE(m_machine.machine().SetSetting("kestrin", "IdleShutdownMs", "1500").ok());
  ComPtr<IDispatch> jabber = Create(CLSID_JabberMainDll);
  ASSERT_TRUE(jabber);
  const std::set<pid_t> hub = HubPids();
  EXPECT_EQ(Call(jabber.get(), 4, {}), S_OK);
  ComPtr<IDispatch> late = Create(CLSID_Vexa);
  ASSERT_TRUE(late);
  ASSERT_EQ(HubPids(), hub);
  // The earlier object's release must not count against the new one.
  jabber.Reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // longer than the quiet period
  EXPECT_EQ(HubPids(), hub);
  Variant text;
  Variant code;
  EXPECT_EQ(Call(late.get(), 3, {Reference(text), Reference(code)}), S_OK);
  late.Reset();
  EXPECT_TRUE(Eventually([&] { return HubPids().empty(); }));
}

TEST_F(KestrinProcessTest, ClientsThatAnnounceHugeFramesAndSendNothingLockNoOneOut) {
  // The hub gives a frame a short time to complete.
  ASSERT_TRUE(m_machine.machine().SetSetting("com", "FrameTimeoutMs", "300").ok());
  ComPtr<IDispatch> vexa = Create(CLSID_Vexa);
  ASSERT_TRUE(vexa);
  const std::set<pid_t> hub = HubPids();
  // Each sends the header of the largest frame (twice over what the hub may hold in all).
  const std::string socket = LocalServerSocketPath(m_machine.machine().RunFolder(), CLSID_Vexa);
  Clock& clock = m_machine.machine().clock();
  std::uint8_t header[wire::kFrameHeaderBytes];
  wire::EncodeFrameHeader(wire::MessageKind::Invoke, wire::kMaxFramePayloadBytes, header);
  std::vector<std::unique_ptr<LocalConnection>> hogs;
  for (int i = 0; i < 8; ++i) {
    Result<std::unique_ptr<LocalConnection>> hog = LocalConnection::Connect(socket);
    ASSERT_TRUE(hog.ok()) << hog.status().ToString();
    ASSERT_TRUE(hog.value()->SendBytes(header, sizeof(header), clock,
                                       clock.MonotonicMicros() + 5000000).ok());
    hogs.push_back(std::move(hog.value()));
  }

  // A new client, and the one already there, are served at once: creation and calls fail if
  // they wait a second.
  ASSERT_TRUE(m_machine.machine().SetSetting("com", "ServerStartTimeoutMs", "1000").ok());
  ASSERT_TRUE(m_machine.machine().SetSetting("com", "CallTimeoutMs", "1000").ok());
  ComPtr<IDispatch> newcomer = Create(CLSID_Vexa);
  ASSERT_TRUE(newcomer);
  Variant users;
  Variant code;
  EXPECT_EQ(Call(newcomer.get(), 3, {Reference(users), Reference(code)}), S_OK);
  EXPECT_EQ(Call(vexa.get(), 3, {Reference(users), Reference(code)}), S_OK);

  // The hogs are dropped once their frames are overdue.
  for (auto& hog : hogs) {
    Result<wire::Frame> end = hog->Receive(clock, clock.MonotonicMicros() + 10000000);
    EXPECT_TRUE(end.status().Is(kErrorHandleEof)) << end.status().ToString();
  }
  EXPECT_EQ(HubPids(), hub);
}

TEST_F(KestrinProcessTest, BadInputNeitherCrashesNorStopsTheHub) {
  ComPtr<IDispatch> jabber = Create(CLSID_JabberMainDll);
  ComPtr<IDispatch> vexa = Create(CLSID_Vexa);
  ASSERT_TRUE(jabber && vexa);
  // An address whose double-byte character ends in 0x7C, null texts and a number for a text.
  Variant address = Variant::FromGbk("http://oa/\xB1\x7C|tail");
  Variant port(static_cast<LONG>(443));
  EXPECT_EQ(Call(jabber.get(), 8, {*address, *port, NullText(), NullText(), NullText()}), S_OK);
  const auto calls = EngineCalls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 8u);
  EXPECT_EQ(calls[0][1], "SetParameters");
  EXPECT_EQ(calls[0][2], "http://oa/\\xB1|");
  EXPECT_EQ(calls[0][3], "443");
  EXPECT_EQ(calls[0][7], "tail");
  EXPECT_EQ(Call(jabber.get(), 7, {NullText(), NullText(), NullText(), NullText()}), S_OK);
  EXPECT_EQ(Call(jabber.get(), 9, {NullText()}), S_OK);

  // Wrongly typed variables for Vexa's methods: numbers for texts, texts for numbers.
  Variant number(static_cast<LONG>(7));
  Variant text = Variant::FromGbk("abc");
  Variant code = Variant::FromGbk("not a code");
  EXPECT_EQ(Call(vexa.get(), 14, {Reference(number), Reference(code)}), S_OK);
  EXPECT_EQ(code.vt(), VT_I2);
  Variant id = Variant::FromGbk("1002x");
  Variant result;
  Variant message;
  EXPECT_EQ(Call(vexa.get(), 16, {Reference(id), Reference(text), Reference(result),
                                  Reference(message)}),
            S_OK);
  EXPECT_EQ(result.vt(), VT_BSTR);
  EXPECT_EQ(Call(vexa.get(), 12, {Reference(number), Reference(text), Reference(code)}), S_OK);

  // Still the same hub, still serving.
  Variant users;
  Variant users_code;
  EXPECT_EQ(Call(vexa.get(), 3, {Reference(users), Reference(users_code)}), S_OK);
  EXPECT_EQ(HubPids().size(), 1u);
  EXPECT_EQ(Call(jabber.get(), 4, {}), S_OK);
}

}  // namespace
}  // namespace kestrin
