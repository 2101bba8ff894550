// The portal cookies handed to the messaging client: exact names, values cut at their first "="
// only, and cookie texts of any length from the machine's store.
#include "channel/control/cookie_value.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/inet/cookie_store.h"
#include "platform/testing/temp_machine.h"

namespace vexaclient {
namespace {

struct CookieCase {
  const char* text;
  const char* name;
  const char* value;
};

class CookieValueInTest : public ::testing::TestWithParam<CookieCase> {};

TEST_P(CookieValueInTest, FindsTheNamedCookie) {
  EXPECT_EQ(CookieValueIn(GetParam().text, GetParam().name), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CookieValueInTest,
    ::testing::Values(
        CookieCase{"OA.USID=u1; OA.SNID=s1", "OA.SNID", "s1"},
        // Base64 values end in "=", which belongs to the value.
        CookieCase{"OA.USID=dG9rZW4=; OA.SNID=s1", "OA.USID", "dG9rZW4="},
        CookieCase{"OA.USID=a=b=c", "OA.USID", "a=b=c"},
        // A name inside another cookie's name or value is not the cookie.
        CookieCase{"XOA.USID=wrong; OA.USID=right", "OA.USID", "right"},
        CookieCase{"a=OA.USID; OA.USID=right", "OA.USID", "right"},
        CookieCase{"XOA.USID=wrong", "OA.USID", ""},
        CookieCase{"OA.USID=; OA.SNID=s", "OA.USID", ""},
        CookieCase{"", "OA.USID", ""},
        CookieCase{"OA.USID", "OA.USID", ""}));

TEST(GetCookieValueTest, ReadsTheStoreWhateverTheLengthOfItsText) {
  plat::testing::TempMachine machine;
  const std::string url = "http://portal.vexa.example/";
  // Enough cookies before it that the store's text for the host is far past 1024 bytes.
  for (int i = 0; i < 12; ++i) {
    const std::string cookie = "filler" + std::to_string(i) + "=" + std::string(200, 'x');
    ASSERT_TRUE(plat::InternetSetCookieA(url.c_str(), nullptr, cookie.c_str()));
  }
  ASSERT_TRUE(plat::InternetSetCookieA(url.c_str(), nullptr, "OA.USID=u-42"));
  EXPECT_EQ(GetCookieValue(url, "OA.USID"), "u-42");
  EXPECT_EQ(GetCookieValue(url, "OA.SNID"), "");
  EXPECT_EQ(GetCookieValue("http://elsewhere.example/", "OA.USID"), "");
}

}  // namespace
}  // namespace vexaclient
