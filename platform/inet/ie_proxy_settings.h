// Internet Explorer's proxy configuration as stored in the emulated registry (HKCU Internet
// Settings: ProxyEnable, ProxyServer, ProxyOverride). A session opened "preconfigured" takes its
// proxy from here and never from the process environment. Proxy auto-configuration scripts are
// not supported.
#pragma once

#include <string>

namespace plat {

struct IeProxySettings {
  bool enabled = false;   // ProxyEnable not 0
  std::string server;     // ProxyServer as stored
  std::string override_list;  // ProxyOverride as stored
};

// Reads the current machine's settings; missing values read as off and empty.
IeProxySettings ReadIeProxySettings();

// The proxy ("host:port") that the settings give for a request to host with the scheme
// ("http" or "https"), or "" for a direct connection. A ProxyServer without "=" serves every
// scheme; otherwise the entry named for the scheme does. ProxyOverride entries are matched
// without regard to case, "*" matching any run of characters; "<local>" matches host names
// without a dot.
std::string IeProxyFor(const IeProxySettings& settings, const std::string& scheme,
                       const std::string& host);

}  // namespace plat
