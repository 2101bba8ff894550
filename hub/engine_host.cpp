// The engine thread uses the process's default thread stack (8 MiB under the usual limits): an
// engine is a whole messaging client, and a few kilobytes, which a Windows thread could grow out
// of, is below what a Linux thread may even be given.
#include "hub/engine_host.h"

#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

#include "hub/address_server_url.h"
#include "platform/text/gbk.h"

namespace kestrin {
namespace {

using EngineCall = int (*)();
using EngineLoginCall = int (*)(const char* user_name, const char* password, const char* server,
                                const char* nick_name);
using EngineParametersCall = int (*)(const char* head, const char* port, const char* ssl,
                                     const char* cookie_names, const char* cookie_values,
                                     const char* tail);
using EngineSendCall = int (*)(const char* user);

}  // namespace

// A null BSTR gives an absent text whose c_str() is nullptr, which the export then receives as a
// null argument. Any other BSTR is converted to GBK and copied into wiping memory by FromGbk.
EngineText EngineText::FromBstr(plat::BSTR text) {
  if (text == nullptr) {
    return EngineText();
  }
  std::string gbk = plat::GbkFromBstr(text);
  EngineText result = FromGbk(gbk);
  // The intermediate std::string may hold a password, so it is wiped once its bytes have been
  // copied into the wiping buffer.
  plat::SecureWipe(gbk.data(), gbk.size());
  return result;
}

// The result is always present, even for empty input: an empty view stores a single NUL, so
// c_str() gives "" rather than nullptr.
EngineText EngineText::FromGbk(std::string_view gbk) {
  EngineText result;
  result.m_present = true;
  result.m_bytes = plat::SecretFrom(gbk.data(), gbk.size());
  // The stored NUL lets c_str() go straight to the C exports. view() subtracts it again.
  result.m_bytes.push_back(0);
  return result;
}

const char* EngineText::c_str() const {
  return m_present ? reinterpret_cast<const char*>(m_bytes.data()) : nullptr;
}

std::string_view EngineText::view() const {
  // The size minus one drops the stored NUL: "443" is held as 4 bytes and viewed as 3. A present
  // text always has at least that one byte, so the size cannot underflow.
  return m_present ? std::string_view(c_str(), m_bytes.size() - 1) : std::string_view();
}

EngineHost::EngineHost(plat::Clock& clock, std::int64_t pause_ms)
    : m_clock(clock), m_pause_micros(pause_ms * 1000) {}

// A running engine is detached, because joining would block until the engine chose to end.
// Otherwise the lock is released before joining, because the ending thread takes this mutex in its
// final step.
EngineHost::~EngineHost() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_engine.joinable()) {
    if (m_running) {
      m_engine.detach();
    } else {
      lock.unlock();
      m_engine.join();
    }
  }
}

// The caller holds m_mutex. The library is loaded at most once per engine run; EngineThread clears
// the handle after unloading, so the next call loads it again.
bool EngineHost::LoadLocked() {
  if (m_library == nullptr) {
    char folder[260] = {};
    const plat::UINT length = plat::GetSystemDirectoryA(folder, sizeof(folder));
    // Zero means the call failed. A length at or above the buffer size means the path did not fit,
    // so the buffer holds no usable folder.
    if (length == 0 || length >= sizeof(folder)) {
      return false;
    }
    const std::string path = std::string(folder) + "\\" + kEngineLibraryName;
    m_library = plat::LoadLibraryA(path.c_str());
  }
  return m_library != nullptr;
}

template <typename Function>
Function EngineHost::ExportLocked(const char* name) const {
  if (m_library == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<Function>(plat::GetProcAddress(m_library, name));
}

bool EngineHost::Load() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return LoadLocked();
}

void EngineHost::Logout() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_running) {
    // The export is called with the mutex held, so the engine thread cannot clear and free the
    // library during the call.
    if (auto logout = ExportLocked<EngineCall>("Logout")) {
      logout();
    }
  }
}

void EngineHost::InitInstance() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_running) {
    return;
  }
  // Clearing the flag makes the engine thread call the InitInstance export instead of
  // InitAndAutoLogin.
  m_auto_login = false;
  StartEngineLocked();
}

void EngineHost::ExitInstance() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_running) {
    if (auto exit_instance = ExportLocked<EngineCall>("ExitInstance")) {
      exit_instance();
    }
  }
}

plat::HRESULT EngineHost::SetUserInfo(const EngineLogin& login) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!LoadLocked()) {
    return plat::S_FALSE;
  }
  if (auto set_user_info = ExportLocked<EngineLoginCall>("SetUserInfo")) {
    set_user_info(login.user_name.c_str(), login.password.c_str(), login.server.c_str(),
                  login.nick_name.c_str());
  }
  // The result is S_OK whenever the library loaded, even if the export was missing.
  return plat::S_OK;
}

void EngineHost::Login(const EngineLogin& login) {
  (void)SetUserInfo(login);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (auto engine_login = ExportLocked<EngineCall>("Login")) {
    engine_login();
  }
}

void EngineHost::InitAndAutoLogin(EngineLogin login) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // StartEngineLocked sets m_running before the mutex is released. A second request arriving
    // before the engine thread begins therefore takes the log-out/log-in path instead of starting
    // another engine.
    if (!m_running) {
      m_auto_login = true;
      m_saved = std::move(login);
      StartEngineLocked();
      return;
    }
  }
  // Logout, the pause and Login each take the mutex separately. If the engine ends meanwhile,
  // Logout or Login may find nothing running or no library.
  Logout();
  // The engine thread may end during the pause, so the mutex is not held across it.
  m_clock.SleepUntil(m_clock.MonotonicMicros() + m_pause_micros);
  Login(login);
}

plat::HRESULT EngineHost::SetParameters(const EngineText& address, const EngineText& port,
                                        const EngineText& ssl, const EngineText& cookie_names,
                                        const EngineText& cookie_values) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!LoadLocked()) {
    return plat::S_FALSE;
  }
  const AddressServerUrl parts = SplitAddressServerUrl(address.view());
  if (auto set_parameters = ExportLocked<EngineParametersCall>("SetParameters")) {
    set_parameters(parts.head.c_str(), port.c_str(), ssl.c_str(), cookie_names.c_str(),
                   cookie_values.c_str(), parts.tail.c_str());
  }
  return plat::S_OK;
}

plat::HRESULT EngineHost::SendMsg(const EngineText& user) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_running) {
    return plat::S_FALSE;
  }
  auto send = ExportLocked<EngineSendCall>("SendMsg");
  if (send == nullptr) {
    return plat::S_FALSE;
  }
  send(user.c_str());
  return plat::S_OK;
}

bool EngineHost::running() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_running;
}

// A thread that is not running returns true at once, even if the deadline has passed.
bool EngineHost::WaitForEngineEnd(std::int64_t monotonic_deadline_micros) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_running) {
    const std::int64_t left = monotonic_deadline_micros - m_clock.MonotonicMicros();
    if (left <= 0) {
      return false;
    }
    // Each wait lasts at most 10 ms, so the clock is rechecked between waits. For example, 25000
    // µs left waits 10000, then rechecks. A clock that does not advance with real time can still
    // reach the deadline this way.
    m_engine_ended.wait_for(lock, std::chrono::microseconds(left < 10000 ? left : 10000));
  }
  return true;
}

// Without a library nothing starts, as an engine thread that found none would end at once.
void EngineHost::StartEngineLocked() {
  if (!LoadLocked()) {
    return;
  }
  if (m_engine.joinable()) {
    // The previous engine thread cleared the running flag as its last step under the mutex.
    m_engine.join();
  }
  // The flag is set before the thread exists, so callers checking m_running already treat the
  // engine as started.
  m_running = true;
  try {
    m_engine = std::thread([this] { EngineThread(); });
  } catch (const std::system_error&) {
    // When the thread cannot be created, the flag is cleared while the library stays loaded.
    m_running = false;
  }
}

void EngineHost::EngineThread() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The saved texts are replaced only while no engine runs, so they stay valid for the call.
    const bool auto_login = m_auto_login;
    auto init_and_auto_login = ExportLocked<EngineLoginCall>("InitAndAutoLogin");
    auto init_instance = ExportLocked<EngineCall>("InitInstance");
    lock.unlock();
    if (auto_login) {
      if (init_and_auto_login != nullptr) {
        init_and_auto_login(m_saved.user_name.c_str(), m_saved.password.c_str(),
                            m_saved.server.c_str(), m_saved.nick_name.c_str());
      }
    } else if (init_instance != nullptr) {
      init_instance();
    }
  }
  // Clearing the flag and handle, freeing the library and notifying all happen under one lock. Any
  // apartment call either finished before this or finds nothing running and no library.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_running = false;
  plat::HMODULE library = m_library;
  m_library = nullptr;
  plat::FreeLibrary(library);
  m_engine_ended.notify_all();
}

}  // namespace kestrin
