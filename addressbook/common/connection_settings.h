// The directory connection of an address-book control: where its directory page lives and the
// portal values every query carries. The control fills one from the page's arguments at the
// start of each method call and hands it to every query, so no query reads process-wide state.
#pragma once

#include <string>

namespace addressbook {

// Which control library the code runs in; the two differ in a few places.
enum class Generation { First, Second };

struct ConnectionSettings {
  Generation generation = Generation::First;
  std::string server;       // host of the directory page
  std::string object = "VEXAService/Member/ComponentDataProvider.aspx";  // its path, no "/"
  std::string port = "443";
  std::string http_ssl = "1";  // "1": TLS
  std::string cookie_name = "OA.USID*OA.SNID";
  std::string cookie_value;  // the portal's user value, "*", the sign-on value
  std::string verify;        // the portal's verification value, may be empty
};

}  // namespace addressbook
