// The directory helper's session with its empty status handler.
#include "addressbook/common/http_session.h"

namespace addressbook {

CHttpSession::CHttpSession(const char* agent, std::uintptr_t context, plat::ProxyAccess access,
                           const char* proxy_name, const char* proxy_bypass, plat::DWORD flags)
    : plat::InternetSession(agent, context, access, proxy_name, proxy_bypass, flags) {}

void CHttpSession::OnStatusCallback(std::uintptr_t, plat::DWORD, const void*, plat::DWORD) {}

}  // namespace addressbook
