// The connection of one control call: the directory endpoint of the machine's settings and the
// portal values of the page's cookie argument.
#pragma once

#include <string>

#include "addressbook/common/connection_settings.h"

namespace addressbook {

// cookie: the user value, "*", the sign-on value, and optionally "|" and the verification value
// (the first "|" outside a GBK character splits). The endpoint is the machine's [vexa]
// directory_endpoint ("host[:port]/path"), else [vexa] server_host + the directory page's path;
// without a port, 443. TLS always.
ConnectionSettings InitServiceSettings(const std::string& cookie);

}  // namespace addressbook
