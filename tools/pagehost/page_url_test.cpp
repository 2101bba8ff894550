// Address resolution as the browser does it for src, links and navigation.
#include "tools/pagehost/page_url.h"

#include <gtest/gtest.h>

namespace pagehost {
namespace {

struct ResolveCase {
  const char* reference;
  const char* expected;  // "" for no usable address
};

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, ResolvesAgainstThePage) {
  auto base = ParsePageUrl("https://Portal.Example:8443/a/b/login.html?x=1#top");
  ASSERT_TRUE(base);
  auto resolved = ResolvePageUrl(*base, GetParam().reference);
  EXPECT_EQ(resolved ? resolved->Text() : "", GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    References, ResolveTest,
    ::testing::Values(
        ResolveCase{"welcome.html", "https://portal.example:8443/a/b/welcome.html"},
        ResolveCase{"../c.js", "https://portal.example:8443/a/c.js"},
        ResolveCase{"../../../../c.js", "https://portal.example:8443/c.js"},
        ResolveCase{"/root?y=2", "https://portal.example:8443/root?y=2"},
        ResolveCase{"?y=2", "https://portal.example:8443/a/b/login.html?y=2"},
        ResolveCase{"#end", "https://portal.example:8443/a/b/login.html?x=1#end"},
        ResolveCase{"", "https://portal.example:8443/a/b/login.html?x=1"},
        ResolveCase{"//other/x", "https://other/x"},
        ResolveCase{"HTTP://Other:80/./x/../y", "http://other:80/y"},
        ResolveCase{"file:///C:/pages/p.html", "file:///C:/pages/p.html"},
        ResolveCase{"http://", ""},
        ResolveCase{"javascript:void(0)", ""}));

TEST(PageUrlTest, PartsAsLocationShowsThem) {
  auto url = ParsePageUrl("https://127.0.0.1:8443/login.html?u=1#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->Host(), "127.0.0.1");
  EXPECT_EQ(url->Port(), "8443");
  EXPECT_EQ(url->path, "/login.html");
  EXPECT_EQ(url->query, "?u=1");
  EXPECT_EQ(url->fragment, "#f");
  EXPECT_EQ(ParsePageUrl("http://portal/")->Port(), "");
  EXPECT_FALSE(ParsePageUrl("no scheme"));
}

}  // namespace
}  // namespace pagehost
