// URL parsing: the table of what the helpers' addresses must and must not become.
#include "platform/inet/url.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(UrlTest, ParsesSchemeHostPortAndObject) {
  struct Case {
    const char* text;
    MissingScheme missing;
    bool ok;
    bool secure;
    const char* host;
    int port;
    const char* object;
  } cases[] = {
      {"https://portal.example/a/b?c=1", MissingScheme::Refuse, true, true, "portal.example", 443, "/a/b?c=1"},
      {"HTTP://Host:8080", MissingScheme::Refuse, true, false, "Host", 8080, "/"},
      {"portal.example/x", MissingScheme::Https, true, true, "portal.example", 443, "/x"},
      {"portal.example:81?q", MissingScheme::Http, true, false, "portal.example", 81, "/?q"},
      {"http://h/p#frag", MissingScheme::Refuse, true, false, "h", 80, "/p"},
      {"portal.example", MissingScheme::Refuse, false, false, "", 0, ""},
      {"ftp://h/", MissingScheme::Https, false, false, "", 0, ""},
      {"xhttp://h/", MissingScheme::Https, false, false, "", 0, ""},
      {"http://h:70000/", MissingScheme::Refuse, false, false, "", 0, ""},
      {"http://h:0/", MissingScheme::Refuse, false, false, "", 0, ""},
      {"http://h:8x/", MissingScheme::Refuse, false, false, "", 0, ""},
      {"http://:80/", MissingScheme::Refuse, false, false, "", 0, ""},
      {"http://user@h/", MissingScheme::Refuse, false, false, "", 0, ""},
      {"http://h/a b", MissingScheme::Refuse, false, false, "", 0, ""},
      {"http://h\r\nX: y/", MissingScheme::Refuse, false, false, "", 0, ""},
  };
  for (const Case& c : cases) {
    Result<Url> url = ParseUrl(c.text, c.missing);
    ASSERT_EQ(c.ok, url.ok()) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.secure, url->secure) << c.text;
      EXPECT_EQ(c.host, url->host) << c.text;
      EXPECT_EQ(c.port, url->port) << c.text;
      EXPECT_EQ(c.object, url->object) << c.text;
    }
  }
}

}  // namespace
}  // namespace plat
