// The connection a call takes from the page's URL and session text.
#include "addressbook/second/server_settings.h"

#include <gtest/gtest.h>

namespace tivaddress {
namespace {

// Every case is tried with an empty cookie, so only the URL shapes the settings. Refused URLs must
// come back with the defaults: empty server and object, port "80", SSL "0".
TEST(ServerSettingsTest, UrlGivesHostPortTlsAndObject) {
  struct Case {
    const char* url;
    const char* server;
    const char* port;
    const char* ssl;
    const char* object;
  } cases[] = {
      {"https://dir.test/VEXAService/Member/ComponentDataProvider.aspx", "dir.test", "443", "1",
       "VEXAService/Member/ComponentDataProvider.aspx"},
      {"http://dir.test:8080/dir/page.aspx", "dir.test", "8080", "0", "dir/page.aspx"},
      {"dir.test/page.aspx", "dir.test", "80", "0", "page.aspx"},
      {"HTTPS://dir.test/p.aspx", "dir.test", "443", "1", "p.aspx"},
      {" https://dir.test:8443/p ", "dir.test", "8443", "1", "p"},
      {"dir.test/httpdocs/p.aspx", "dir.test", "80", "0", "httpdocs/p.aspx"},
      {"https://dir.test:8443", "dir.test", "8443", "1", ""},
      {"https://dir.test/p.aspx?a=b:c#frag", "dir.test", "443", "1", "p.aspx?a=b:c"},
      // Refused: no host, a bad or out-of-range port, another scheme, user information, a
      // control character; every query then fails without a request.
      {"", "", "80", "0", ""},
      {"https:///p", "", "80", "0", ""},
      {"http://dir.test:70000/p", "", "80", "0", ""},
      {"http://dir.test:8o/p", "", "80", "0", ""},
      {"ftp://dir.test/p", "", "80", "0", ""},
      {"https://evil@dir.test/p", "", "80", "0", ""},
      {"http://dir.test/p\r\nX: y", "", "80", "0", ""},
  };
  for (const Case& c : cases) {
    // A URL with a port but no path still gives an empty object. For "p.aspx?a=b:c#frag", the
    // query is kept in the object and the fragment is dropped.
    addressbook::ConnectionSettings settings = ServerSettingsFromPage(c.url, "");
    EXPECT_EQ(c.server, settings.server) << c.url;
    EXPECT_EQ(c.port, settings.port) << c.url;
    EXPECT_EQ(c.ssl, settings.http_ssl) << c.url;
    EXPECT_EQ(c.object, settings.object) << c.url;
    // The generation is set before parsing, so refused URLs are Second too.
    EXPECT_EQ(addressbook::Generation::Second, settings.generation);
  }
}

// Only the first bar splits the cookie, so "U*S|V|W" gives values "U*S" and verify "V|W". Without
// a bar, verify is empty.
TEST(ServerSettingsTest, CookieSplitsAtTheFirstBar) {
  struct Case {
    const char* cookie;
    const char* values;
    const char* verify;
  } cases[] = {
      {"U*S|V", "U*S", "V"},
      {"U*S", "U*S", ""},
      {"", "", ""},
      {"U*S|V|W", "U*S", "V|W"},
      {"\x83\x7c*S|V", "\x83\x7c*S", "V"},  // a trail byte 0x7C is not the bar
  };
  for (const Case& c : cases) {
    // A fixed valid URL keeps the cookie as the only varying input.
    addressbook::ConnectionSettings settings = ServerSettingsFromPage("https://d/p", c.cookie);
    EXPECT_EQ(c.values, settings.cookie_value) << c.cookie;
    EXPECT_EQ(c.verify, settings.verify) << c.cookie;
    // The cookie name is the same whatever cookie text is given.
    EXPECT_EQ("OA.USID*OA.SNID", settings.cookie_name);
  }
}

}  // namespace
}  // namespace tivaddress
