// The session's share of a request and the hook that carries notifications back to it.
#include "platform/inet/internet_session.h"

namespace plat {

InternetSession::InternetSession(const char* agent, std::uintptr_t context, ProxyAccess access,
                                 const char* proxy_name, const char* proxy_bypass, DWORD flags)
    : m_agent(agent != nullptr ? agent : ""),
      m_context(context),
      m_access(access),
      m_proxy_name(proxy_name != nullptr ? proxy_name : ""),
      m_proxy_bypass(proxy_bypass != nullptr ? proxy_bypass : ""),
      m_flags(flags) {}

InternetSession::~InternetSession() = default;

void InternetSession::OnStatusCallback(std::uintptr_t, DWORD, const void*, DWORD) {}

HttpStatusObserver InternetSession::StatusHook(std::uintptr_t context) {
  if (!m_status_enabled) {
    return HttpStatusObserver();
  }
  std::uintptr_t request_context = context != 0 ? context : m_context;
  return [this, request_context](DWORD status, const void* information,
                                 DWORD information_length) {
    try {
      OnStatusCallback(request_context, status, information, information_length);
    } catch (...) {
      // Dropped, as documented: the request goes on.
    }
  };
}

}  // namespace plat
