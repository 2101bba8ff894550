// The directory helper's session: WinInet's status notifications are switched on for every
// session it opens, and its callback ignores them all (no progress is shown for a directory
// query; the calling thread is blocked for the whole transfer anyway).
#pragma once

#include <cstdint>

#include "platform/inet/internet_session.h"

namespace addressbook {

class CHttpSession : public plat::InternetSession {
 public:
  // The parameters of a WinInet session: user agent, context, access type, proxy name
  // ("host:port", for ProxyAccess::Named; null for none), proxy bypass list (null for none) and
  // session flags.
  CHttpSession(const char* agent, std::uintptr_t context, plat::ProxyAccess access,
               const char* proxy_name, const char* proxy_bypass, plat::DWORD flags);

  void OnStatusCallback(std::uintptr_t context, plat::DWORD internet_status,
                        const void* information, plat::DWORD information_length) override;
};

}  // namespace addressbook
