// Kestrin.exe: registers or unregisters itself when told to on its command line, and otherwise
// runs as the local server of Kestrin.Vexa and Kestrin.JabberMainDll with one CertAdmin for
// every client, until a shutdown request and a quiet period have passed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/write_log.h"
#include "hub/command_line.h"
#include "hub/engine_host.h"
#include "hub/exe_module.h"
#include "hub/jabber_main_dll.h"
#include "hub/kestrin_class_factory.h"
#include "hub/kestrin_registration.h"
#include "hub/server_loop.h"
#include "hub/vexa.h"
#include "interfaces/kestrin_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/module_path.h"
#include "platform/machine/machine.h"

namespace kestrin {
namespace {

// The quiet period after the last release before a requested shutdown ends the server.
constexpr int kDefaultIdleShutdownMs = 5000;
// The pause between the engine's log-out and log-in when a login comes while it runs.
constexpr std::int64_t kEngineReloginPauseMs = 1000;
// How long the end of the server waits for the engine thread.
constexpr std::int64_t kEngineEndWaitMs = 1000;

void AnchorOfThisProgram() {}

// The program's Windows path for LocalServer32: the path it was started by (a link in the
// system directory stays that link), else the file that holds this code.
std::string ProgramWindowsPath(const char* argv0) {
  plat::Machine& machine = plat::CurrentMachine();
  if (argv0 != nullptr && argv0[0] == '/') {
    return plat::WindowsPathFromHostPath(machine.root(), argv0);
  }
  plat::Result<std::string> path =
      plat::ModuleWindowsPath(reinterpret_cast<const void*>(&AnchorOfThisProgram));
  return path.ok() ? path.value() : std::string();
}

std::string HexCode(plat::HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Registration runs end with 0, or 1 with the HRESULT on standard error and in the log: an exit
// status holds only 8 bits.
int Registration(KestrinCommand command, const char* argv0) {
  const bool do_register = command == KestrinCommand::RegServer;
  const plat::HRESULT hr =
      do_register ? RegisterKestrin(ProgramWindowsPath(argv0)) : UnregisterKestrin();
  if (plat::SUCCEEDED(hr)) {
    return 0;
  }
  const std::string what = std::string("Kestrin ") + (do_register ? "RegServer" : "UnregServer") +
                           " failed: " + HexCode(hr);
  std::fprintf(stderr, "%s\n", what.c_str());
  vexa::WriteLog(what);
  return 1;
}

int Serve() {
  plat::Machine& machine = plat::CurrentMachine();
  plat::Clock& clock = machine.clock();
  const int idle_ms = machine.settings().GetInt("kestrin", "IdleShutdownMs", kDefaultIdleShutdownMs);

  VexaShared shared;
  // Without the identity library the server still runs; Vexa then answers S_FALSE.
  (void)plat::CoCreateInstance(vexa::CLSID_CertAdmin, nullptr, plat::CLSCTX_INPROC_SERVER,
                               vexa::IID_ICertAdmin, shared.m_pCertAdmin.ReceiveVoid());
  EngineHost engine(clock, kEngineReloginPauseMs);
  CExeModule module(clock, idle_ms > 0 ? idle_ms : kDefaultIdleShutdownMs, [] { QuitMessageLoop(); });
  (void)module.StartMonitor();

  plat::ComPtr<plat::IUnknown> jabber_factory;
  plat::ComPtr<plat::IUnknown> vexa_factory;
  plat::HRESULT hr = CreateKestrinClassFactory(
      module,
      [&](plat::IUnknown* outer, plat::REFIID iid, void** object) {
        return CreateJabberMainDll(module, engine, outer, iid, object);
      },
      plat::IID_IUnknown, jabber_factory.ReceiveVoid());
  if (plat::SUCCEEDED(hr)) {
    hr = CreateKestrinClassFactory(
        module,
        [&](plat::IUnknown* outer, plat::REFIID iid, void** object) {
          return CreateVexa(module, shared, outer, iid, object);
        },
        plat::IID_IUnknown, vexa_factory.ReceiveVoid());
  }
  plat::DWORD jabber_cookie = 0;
  plat::DWORD vexa_cookie = 0;
  if (plat::SUCCEEDED(hr)) {
    hr = RegisterServerClass(CLSID_JabberMainDll, jabber_factory.get(), &jabber_cookie);
  }
  if (plat::SUCCEEDED(hr)) {
    hr = RegisterServerClass(CLSID_Vexa, vexa_factory.get(), &vexa_cookie);
  }
  // A server that cannot offer its classes (another one serves them) would otherwise stay
  // pinned forever with no client able to reach it.
  if (plat::SUCCEEDED(hr)) {
    RunMessageLoop();
  } else {
    const std::string what = "Kestrin cannot serve its classes: " + HexCode(hr);
    std::fprintf(stderr, "%s\n", what.c_str());
    vexa::WriteLog(what);
  }
  if (vexa_cookie != 0) {
    RevokeServerClass(vexa_cookie);
  }
  if (jabber_cookie != 0) {
    RevokeServerClass(jabber_cookie);
  }
  StopServing();
  const bool engine_ended =
      engine.WaitForEngineEnd(clock.MonotonicMicros() + kEngineEndWaitMs * 1000);
  shared.m_pCertAdmin.Reset();
  if (!engine_ended) {
    // The engine did not end when asked; its thread is still inside the library, so the
    // process ends without running destructors under it.
    std::fflush(nullptr);
    std::_Exit(plat::SUCCEEDED(hr) ? 0 : 1);
  }
  return plat::SUCCEEDED(hr) ? 0 : 1;
}

}  // namespace
}  // namespace kestrin

int main(int argc, char** argv) {
  plat::CoInitialize(nullptr);
  const kestrin::KestrinCommand command =
      kestrin::ScanCommandLine(kestrin::JoinCommandLine(argc, argv));
  const int code = command == kestrin::KestrinCommand::Serve
                       ? kestrin::Serve()
                       : kestrin::Registration(command, argc > 0 ? argv[0] : nullptr);
  plat::CoUninitialize();
  return code;
}
