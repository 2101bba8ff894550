/*
 * Builds the connection for one control call from the cookie argument and the machine's endpoint
 * setting.
 */
#include "addressbook/first/service_settings.h"

#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace addressbook {

ConnectionSettings InitServiceSettings(const std::string& cookie) {
  ConnectionSettings settings;
  const std::size_t bar = plat::GbkFind(cookie, "|");
  // For example, "u1*s1|v1" gives the value "u1*s1" and verify "v1". With no bar, the whole cookie
  // is the value and verify stays empty.
  settings.cookie_value = bar == std::string::npos ? cookie : cookie.substr(0, bar);
  settings.verify = bar == std::string::npos ? "" : cookie.substr(bar + 1);

  const plat::MachineSettings& machine = plat::CurrentMachine().settings();
  std::string endpoint = machine.Get("vexa", "directory_endpoint");
  if (endpoint.empty()) {
    endpoint = machine.Get("vexa", "server_host", "portal.vexa.example") + "/" + settings.object;
  }
  const std::size_t slash = endpoint.find('/');
  std::string host = endpoint.substr(0, slash);
  settings.object = slash == std::string::npos ? "" : endpoint.substr(slash + 1);
  // Only the host part is searched for a port, so "dir.example:8443/a/b.aspx" gives port "8443"
  // and object "a/b.aspx".
  const std::size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    settings.port = host.substr(colon + 1);
    host.erase(colon);
  }
  settings.server = host;
  settings.port = settings.port.empty() ? "443" : settings.port;
  settings.http_ssl = "1";
  settings.cookie_name = "OA.USID*OA.SNID";
  return settings;
}

}  // namespace addressbook
