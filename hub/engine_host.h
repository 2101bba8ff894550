// The messaging engine host: the engine library olvar.dll (outside the suite) is loaded from
// the system directory, run on an engine thread of its own, and driven from the apartment
// thread through its exports, looked up by name at every call.
//
// Kept safe between the two threads by one mutex over the library handle, the running flag and
// the saved login texts: every export call from the apartment thread is made while holding it,
// and the engine thread takes it to clear the flag and the handle before it unloads the library.
// So no call reaches an unloaded engine. The running flag is set by the thread that starts the
// engine, before the engine thread exists, so a second start request while the first engine is
// still starting is treated as "running" and two engines never run at once. Contract with the
// engine: ExitInstance, Logout, Login, SetUserInfo, SetParameters and SendMsg return without
// waiting for the engine thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/base/secret_bytes.h"
#include "platform/com/bstr.h"
#include "platform/com/hresult.h"
#include "platform/machine/clock.h"
#include "platform/kernel/library_loader.h"

namespace kestrin {

// The engine's file, in the system directory.
inline constexpr char kEngineLibraryName[] = "olvar.dll";

// One text argument for the engine: GBK with a closing NUL, or none (a null BSTR becomes a null
// pointer). Held in wiping memory, since passwords travel this way.
class EngineText {
 public:
  EngineText() = default;
  static EngineText FromBstr(plat::BSTR text);
  static EngineText FromGbk(std::string_view gbk);
  // NULL for none.
  const char* c_str() const;
  std::string_view view() const;

 private:
  bool m_present = false;
  plat::SecretBytes m_bytes;  // with the NUL
};

struct EngineLogin {
  EngineText user_name;
  EngineText password;
  EngineText server;
  EngineText nick_name;
};

// Methods are called from the apartment thread (one at a time); running() and WaitForEngineEnd
// from any thread.
class EngineHost {
 public:
  // pause_ms: the pause between log-out and log-in when a login comes while the engine runs
  // (1000). The clock must outlive the host.
  EngineHost(plat::Clock& clock, std::int64_t pause_ms);
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;
  // Requires: the engine has ended (WaitForEngineEnd); an engine still running is left to the
  // process's end.
  ~EngineHost();

  // Loads the library unless it is loaded; false when it cannot be.
  bool Load();
  // The export Logout, if the engine runs.
  void Logout();
  // Starts the engine without logging in, unless it runs.
  void InitInstance();
  // The export ExitInstance, if the engine runs: asks it to end.
  void ExitInstance();
  // Loads; S_FALSE without a library; else the export SetUserInfo, S_OK.
  plat::HRESULT SetUserInfo(const EngineLogin& login);
  // SetUserInfo, then the export Login if the library is loaded.
  void Login(const EngineLogin& login);
  // Engine running: Logout, the pause, then Login with these texts. Otherwise keeps the texts
  // for the engine thread and starts the engine, which logs in with them.
  void InitAndAutoLogin(EngineLogin login);
  // Loads; S_FALSE without a library; else splits the address (see address_server_url.h) and
  // calls the export SetParameters(head, port, ssl, names, values, tail), S_OK.
  plat::HRESULT SetParameters(const EngineText& address, const EngineText& port,
                              const EngineText& ssl, const EngineText& cookie_names,
                              const EngineText& cookie_values);
  // S_FALSE unless the engine runs and has the export SendMsg; else calls it, S_OK.
  plat::HRESULT SendMsg(const EngineText& user);

  bool running() const;
  // Waits until no engine runs or the clock reaches the deadline; whether none runs.
  bool WaitForEngineEnd(std::int64_t monotonic_deadline_micros);

 private:
  bool LoadLocked();
  template <typename Function>
  Function ExportLocked(const char* name) const;
  void StartEngineLocked();
  void EngineThread();

  plat::Clock& m_clock;
  const std::int64_t m_pause_micros;
  mutable std::mutex m_mutex;
  std::condition_variable m_engine_ended;
  plat::HMODULE m_library = nullptr;
  bool m_running = false;
  bool m_auto_login = false;
  EngineLogin m_saved;
  std::thread m_engine;
};

}  // namespace kestrin
