/*
 * Builds the connection settings of one call. The cookie is split at the first GBK-aware bar, and
 * the trimmed URL gives server, object, port and TLS. A URL that fails to parse leaves the
 * defaults set here: empty server and object, port 80, no TLS.
 */
#include "addressbook/second/server_settings.h"

#include "platform/inet/url.h"
#include "platform/text/gbk.h"

namespace tivaddress {

addressbook::ConnectionSettings ServerSettingsFromPage(const std::string& server_url,
                                                       const std::string& cookie) {
  addressbook::ConnectionSettings settings;
  settings.generation = addressbook::Generation::Second;
  settings.cookie_name = "OA.USID*OA.SNID";
  // With no bar, npos makes the first substr take the whole cookie and verify stays empty.
  std::size_t bar = plat::GbkFind(cookie, '|');
  settings.cookie_value = cookie.substr(0, bar);
  settings.verify = bar == std::string::npos ? "" : cookie.substr(bar + 1);

  settings.server.clear();
  settings.object.clear();
  settings.port = "80";
  settings.http_ssl = "0";
  plat::Result<plat::Url> url = plat::ParseUrl(plat::GbkTrim(server_url), plat::MissingScheme::Http);
  if (!url.ok()) {
    return settings;
  }
  settings.server = url->host;
  // The object is stored without its leading slash, so "/p.aspx" becomes "p.aspx".
  settings.object = url->object.substr(1);
  settings.port = std::to_string(url->port);
  settings.http_ssl = url->secure ? "1" : "0";
  return settings;
}

}  // namespace tivaddress
