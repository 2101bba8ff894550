// A WinInet-style session: the agent, access type and proxy that every request of the session
// shares, and the status notifications WinInet sends to a session's callback while a request
// resolves the server's name, connects, sends, receives and closes the connection. Helpers
// derive from it to receive those notifications, as they derive from CInternetSession.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/win_types.h"
#include "platform/inet/http_transfer.h"

namespace plat {

// The session flag that asks for no cache; nothing is ever cached here, so it changes nothing.
constexpr DWORD INTERNET_FLAG_DONT_CACHE = 0x04000000;

class InternetSession {
 public:
  // agent: the User-Agent of every request (null: ""). context: the value handed to
  // OnStatusCallback for requests that name none. proxy_name: "host:port" for
  // ProxyAccess::Named (null: ""). proxy_bypass and flags are kept as given: requests of a
  // session with a named proxy send every host through it, and nothing is cached whatever the
  // flags say.
  InternetSession(const char* agent, std::uintptr_t context, ProxyAccess access,
                  const char* proxy_name, const char* proxy_bypass, DWORD flags);
  virtual ~InternetSession();
  InternetSession(const InternetSession&) = delete;
  InternetSession& operator=(const InternetSession&) = delete;

  // Turns the status notifications of requests made from now on on or off (off at first).
  void EnableStatusCallback(bool enable = true) { m_status_enabled = enable; }
  bool status_enabled() const { return m_status_enabled; }

  // Receives each notification of a request of this session, on the thread that runs the
  // request, while it runs. internet_status is one of the INTERNET_STATUS_* values of
  // http_transfer.h; information is valid only during the call. The default does nothing. An
  // exception thrown here is dropped: a notification never changes the request's outcome.
  virtual void OnStatusCallback(std::uintptr_t context, DWORD internet_status,
                                const void* information, DWORD information_length);

  // The hook that carries a request's notifications to OnStatusCallback with context (0 stands
  // for the session's), for HttpTransferRequest::on_status; empty while notifications are off.
  // The request itself is built by its helper from this session's agent, access type and proxy
  // name. Requires: the session outlives every transfer that uses the hook.
  HttpStatusObserver StatusHook(std::uintptr_t context = 0);

  const std::string& agent() const { return m_agent; }
  std::uintptr_t context() const { return m_context; }
  ProxyAccess access() const { return m_access; }
  const std::string& proxy_name() const { return m_proxy_name; }
  const std::string& proxy_bypass() const { return m_proxy_bypass; }
  DWORD flags() const { return m_flags; }

 private:
  std::string m_agent;
  std::uintptr_t m_context;
  ProxyAccess m_access;
  std::string m_proxy_name;
  std::string m_proxy_bypass;
  DWORD m_flags;
  bool m_status_enabled = false;
};

}  // namespace plat
