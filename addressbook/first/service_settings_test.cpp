// One call's connection from the cookie argument and the machine's endpoint setting.
#include "addressbook/first/service_settings.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"

namespace addressbook {
namespace {

TEST(ServiceSettingsTest, CookieSplitsAtTheFirstBarOutsideAGbkCharacter) {
  plat::testing::TempMachine machine;
  const struct {
    const char* cookie;
    const char* values;
    const char* verify;
  } cases[] = {
      {"u1*s1|v1", "u1*s1", "v1"},
      {"u1*s1", "u1*s1", ""},
      {"whole|v|w", "whole", "v|w"},
      {"\x95\x7c*s|v", "\x95\x7c*s", "v"},  // the trail byte 0x7C of a GBK character
  };
  for (const auto& c : cases) {
    const ConnectionSettings settings = InitServiceSettings(c.cookie);
    EXPECT_EQ(c.values, settings.cookie_value) << c.cookie;
    EXPECT_EQ(c.verify, settings.verify) << c.cookie;
  }
  // Without a setting: the portal host, the directory page, 443 over TLS.
  const ConnectionSettings plain = InitServiceSettings("");
  EXPECT_EQ("portal.vexa.example", plain.server);
  EXPECT_EQ("VEXAService/Member/ComponentDataProvider.aspx", plain.object);
  EXPECT_EQ("443", plain.port);
  EXPECT_EQ("1", plain.http_ssl);
  EXPECT_EQ("OA.USID*OA.SNID", plain.cookie_name);
}

TEST(ServiceSettingsTest, EndpointSettingGivesHostPortAndPath) {
  plat::testing::TempMachine machine({}, "[vexa]\ndirectory_endpoint=dir.example:8443/a/b.aspx\n");
  const ConnectionSettings settings = InitServiceSettings("u*s");
  EXPECT_EQ("dir.example", settings.server);
  EXPECT_EQ("8443", settings.port);
  EXPECT_EQ("a/b.aspx", settings.object);
}

}  // namespace
}  // namespace addressbook
