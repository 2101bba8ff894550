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

HttpTransferRequest InternetSession::NewRequest(std::uintptr_t context) {
  HttpTransferRequest request;
  request.user_agent = m_agent;
  request.access = m_access;
  request.proxy_name = m_access == ProxyAccess::Named ? m_proxy_name : "";
  if (m_status_enabled) {
    std::uintptr_t request_context = context != 0 ? context : m_context;
    request.on_status = [this, request_context](DWORD status, const void* information,
                                                DWORD information_length) {
      try {
        OnStatusCallback(request_context, status, information, information_length);
      } catch (...) {
        // Dropped, as documented: the request goes on.
      }
    };
  }
  return request;
}

}  // namespace plat
