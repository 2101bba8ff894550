// The machine's cookie store: what Internet Explorer keeps for the user, shared by every
// process on the machine (a file in the user's profile, Cookies\cookies.txt). Requests made
// with automatic cookies send the matching cookies and store what the server sets, as WinInet
// does; InternetGetCookieA and InternetSetCookieA read and write the current machine's directly.
#pragma once

#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/base/win_types.h"
#include "platform/inet/url.h"

namespace plat {

class Machine;

// The cookie store of one machine. Cheap to make: it holds nothing but the machine, whose file
// system, clock, user profile and run folder it uses; every call reads the file afresh.
class CookieStore {
 public:
  explicit CookieStore(Machine& machine) : m_machine(machine) {}

  // "name1=value1; name2=value2" for the cookies that apply to url (host, path, secure) and
  // have not expired by the machine's clock: longer paths first, then those created earlier (a
  // cookie that replaced another keeps the creation time of the one it replaced); "" when none.
  std::string HeaderFor(const Url& url) const;

  // Stores the cookies of the Set-Cookie fields of one response received from url, with one
  // write of the store. Domain, Path, Secure, Expires and Max-Age are honoured as RFC 6265
  // reads them: the last Domain and Path decide, Max-Age wins over Expires, and a cookie whose
  // lifetime has already ended by the machine's clock deletes the stored one instead. A Domain
  // that url's host does not domain-match, a Domain that is a public suffix ("com", "com.cn")
  // or a Domain other than the address itself for an IP address is refused. A cookie without a
  // lifetime is kept until it is replaced or deleted. The store keeps at most 50 cookies for a
  // host and 3000 in all; the oldest go first, and expired ones whenever the store is written.
  // Values that are not "name=value" are ignored. Failures to write the store are ignored: the
  // response itself still counts.
  void StoreSetCookies(const Url& url, const std::vector<std::string>& set_cookies);

  // Stores one cookie, "name=value; attributes", as if url had set it. Errors:
  // kErrorInvalidParameter when the text is refused, else what writing the store gave.
  Status SetCookie(const Url& url, const std::string& text);

 private:
  Machine& m_machine;
};

// WinInet's call: the cookies for url as "n1=v1; n2=v2" (cookie_name: only that one, as its
// value "n=v"). data NULL asks for the size. *size is the buffer's length on entry and the text's
// length (NUL included) on return. FALSE with last error 259 (no more items) when no cookie
// applies, 122 when the buffer is too small, 87 for a bad URL or a null size.
BOOL InternetGetCookieA(const char* url, const char* cookie_name, char* data, DWORD* size);

// Stores data ("name=value; attributes", or the value alone with cookie_name) for url. FALSE
// with last error 87 for a bad URL or value.
BOOL InternetSetCookieA(const char* url, const char* cookie_name, const char* data);

}  // namespace plat
