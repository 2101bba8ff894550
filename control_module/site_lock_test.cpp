// The allowed-sites check: which page URLs a safe-for-scripting control serves.
#include "control_module/site_lock.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"

namespace control_module {
namespace {

TEST(SiteLockTest, ServesProgramsAndAllowedPagesOnly) {
  plat::testing::TempMachine machine(plat::MachineServices{},
                                     "[vexa]\nallowed_sites=portal.example.cn, Entry.Example.cn\n");
  SiteLock lock;
  EXPECT_EQ(lock.CheckAccess(), plat::S_OK);  // no site: created by a program
  struct Case {
    const char16_t* url;
    plat::HRESULT expected;
  };
  const Case cases[] = {
      {u"http://portal.example.cn/login.htm", plat::S_OK},
      {u"HTTPS://ENTRY.example.cn:8443/a?b#c", plat::S_OK},
      {u"http://user@portal.example.cn./", plat::S_OK},
      {u"http://evil.example.com/portal.example.cn", plat::E_ACCESSDENIED},
      {u"http://portal.example.cn.evil.com/", plat::E_ACCESSDENIED},
      {u"http://portal.example.cn@evil.com/", plat::E_ACCESSDENIED},
      {u"file:///C:/portal.example.cn/page.htm", plat::E_ACCESSDENIED},
      {u"javascript:alert(1)", plat::E_ACCESSDENIED},
      {u"http:///", plat::E_ACCESSDENIED},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lock.SetSiteUrl(c.url), plat::S_OK);
    EXPECT_EQ(lock.CheckAccess(), c.expected) << plat::Bstr(c.url).ToGbk();
  }
  plat::Bstr url;
  ASSERT_EQ(lock.GetSiteUrl(url.Receive()), plat::S_OK);
  EXPECT_EQ(url.view(), u"http:///");
  lock.SetSiteUrl(nullptr);
  EXPECT_EQ(lock.CheckAccess(), plat::S_OK);
  ASSERT_EQ(lock.GetSiteUrl(url.Receive()), plat::S_OK);
  EXPECT_EQ(url.get(), nullptr);
}

// A page host that gives a site always means a page: a site it could not read (empty, blank, no
// scheme or host) is refused like a foreign one, and only clearing the site (NULL) lifts the check.
TEST(SiteLockTest, RefusesASiteThatIsPresentButEmptyOrUnreadable) {
  plat::testing::TempMachine machine(plat::MachineServices{},
                                     "[vexa]\nallowed_sites=portal.example.cn\n");
  for (const char16_t* url :
       {u"", u" ", u"portal.example.cn", u"http://", u"//portal.example.cn/"}) {
    SiteLock lock;
    ASSERT_EQ(lock.SetSiteUrl(url), plat::S_OK);
    EXPECT_TRUE(lock.has_site()) << plat::Bstr(url).ToGbk();
    EXPECT_EQ(lock.CheckAccess(), plat::E_ACCESSDENIED) << plat::Bstr(url).ToGbk();
    plat::Bstr site;
    ASSERT_EQ(lock.GetSiteUrl(site.Receive()), plat::S_OK);
    ASSERT_NE(site.get(), nullptr);  // told apart from "no site"
    EXPECT_EQ(site.view(), url);
    lock.SetSiteUrl(nullptr);
    EXPECT_EQ(lock.CheckAccess(), plat::S_OK);
  }
}

// An entry with a port allows its host on that port only (the page's port written or its scheme's);
// an entry without one allows the host on any port. A portal host setting with a port is such an
// entry.
TEST(SiteLockTest, MatchesEntriesWithAPortByHostAndPort) {
  struct Case {
    const char* settings;
    const char16_t* url;
    plat::HRESULT expected;
  };
  const Case cases[] = {
      {"allowed_sites=portal.cn:8443 entry.cn", u"https://portal.cn:8443/login", plat::S_OK},
      {"allowed_sites=portal.cn:8443 entry.cn", u"https://portal.cn/login", plat::E_ACCESSDENIED},
      {"allowed_sites=portal.cn:8443 entry.cn", u"http://portal.cn:8080/", plat::E_ACCESSDENIED},
      {"allowed_sites=portal.cn:443", u"https://portal.cn/", plat::S_OK},
      {"allowed_sites=portal.cn:443", u"http://portal.cn/", plat::E_ACCESSDENIED},
      {"allowed_sites=portal.cn:80", u"http://PORTAL.cn:80/", plat::S_OK},
      {"allowed_sites=portal.cn:8443 entry.cn", u"http://entry.cn:1234/", plat::S_OK},
      {"allowed_sites=portal.cn:8443", u"https://portal.cn:08443/", plat::E_ACCESSDENIED},
      {"allowed_sites=portal.cn:8443", u"https://portal.cn:x/", plat::E_ACCESSDENIED},
      {"server_host=127.0.0.1:43027", u"https://127.0.0.1:43027/login.html", plat::S_OK},
      {"server_host=127.0.0.1:43027", u"https://127.0.0.1:43028/login.html", plat::E_ACCESSDENIED},
  };
  for (const Case& c : cases) {
    plat::testing::TempMachine machine(plat::MachineServices{},
                                       std::string("[vexa]\n") + c.settings + "\n");
    SiteLock lock;
    ASSERT_EQ(lock.SetSiteUrl(c.url), plat::S_OK);
    EXPECT_EQ(lock.CheckAccess(), c.expected) << c.settings << " " << plat::Bstr(c.url).ToGbk();
  }
}

TEST(SiteLockTest, DefaultsToThePortalHostOfTheSettings) {
  {
    plat::testing::TempMachine machine;
    EXPECT_EQ(AllowedSites(), std::vector<std::string>{"portal.vexa.example"});
  }
  plat::testing::TempMachine machine(plat::MachineServices{}, "[vexa]\nserver_host=My.Portal\n");
  EXPECT_EQ(AllowedSites(), std::vector<std::string>{"my.portal"});
}

}  // namespace
}  // namespace control_module
