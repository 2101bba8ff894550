// How the HTTP helpers of the control libraries choose their proxy: none, the caller's
// explicit "server;user;password", or Internet Explorer's configuration unless its HTTPS proxy
// is the outside SSL proxy client on the loopback address, which is then bypassed (directly, or
// through the upstream firewall proxy that the client's own settings name). Compiled unchanged
// into every control library that makes requests.
#pragma once

#include <string>

#include "platform/base/secret_bytes.h"
#include "platform/inet/http_transfer.h"

namespace http_common {

// The proxy that Internet Explorer's ProxyServer value gives for HTTPS: the whole value when it
// begins with "127.0.0.1", else the value of the first entry named "https" (name trimmed and
// compared in lower case), else "".
std::string ParseProxyServer(const std::string& value);

// Splits an explicit proxy argument at ";" into server, user and password; a fourth field and
// what follows are dropped, missing fields stay empty.
void SplitProxySpec(const std::string& spec, std::string* server, std::string* user,
                    plat::SecretBytes* password);

// How the SSL proxy client's Comm settings are read. Lenient: a missing Comm key means "go
// direct", and each value counts when readable. Strict: a missing Comm key, ByFireWall,
// FirewallAddr or FirewallPort ends the discovery with false (the session is then
// preconfigured).
enum class CommReading { Lenient, Strict };

// Reads Internet Explorer's and the SSL proxy client's settings from the registry (read-only).
// *bypass and *firewall must be false on entry. Returns false when a value needed for the
// loopback test cannot be read (and, when Strict, as said above). address, user and password
// are set only from values that were read.
bool DiscoverProxy(CommReading reading, std::string* address, std::string* user,
                   plat::SecretBytes* password, bool* bypass, bool* firewall);

// Whether the proxy credentials of a choice are handed to the platform.
enum class ProxyCredentials { Apply, Drop };

struct ProxyChoice {
  plat::ProxyAccess access = plat::ProxyAccess::Preconfigured;
  std::string proxy_name;  // for ProxyAccess::Named
  std::string user;        // "" when none is applied
  plat::SecretBytes password;
};

// The proxy argument's three forms: null (discover), exactly "NONEPROXY" (direct) or an explicit
// "server;user;password". Proxy names longer than 127 bytes and user names or passwords longer
// than 255 bytes are cut there, as the fixed copies they travel through on Windows hold no more.
ProxyChoice ChooseProxy(const char* proxy_argument, CommReading reading,
                        ProxyCredentials credentials);

}  // namespace http_common
