// The proxy choice over registry states: Internet Explorer's values, the SSL proxy client's
// Settings and Comm keys, and the three forms of the proxy argument.
#include "http_common/proxy_choice.h"

#include <gtest/gtest.h>

#include "platform/registry/registry_api.h"
#include "platform/testing/temp_machine.h"

namespace http_common {
namespace {

using plat::ProxyAccess;

// A fatal ASSERT here returns only from this helper, not from the calling test. The 4-byte size
// satisfies ReadDword's exact-size check.
void SetValue(plat::HKEY root, const char* path, const char* name, plat::DWORD value) {
  plat::HKEY key = nullptr;
  ASSERT_EQ(0, plat::RegCreateKeyExA(root, path, 0, nullptr, 0, plat::KEY_ALL_ACCESS, nullptr, &key,
                                     nullptr));
  plat::RegSetValueExA(key, name, 0, plat::REG_DWORD, reinterpret_cast<const plat::BYTE*>(&value), 4);
  plat::RegCloseKey(key);
}

void SetValue(plat::HKEY root, const char* path, const char* name, const std::string& value) {
  plat::HKEY key = nullptr;
  ASSERT_EQ(0, plat::RegCreateKeyExA(root, path, 0, nullptr, 0, plat::KEY_ALL_ACCESS, nullptr, &key,
                                     nullptr));
  // The size counts the terminating NUL, so ReadString's strnlen ends at the end of the text.
  plat::RegSetValueExA(key, name, 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(value.c_str()),
                       static_cast<plat::DWORD>(value.size() + 1));
  plat::RegCloseKey(key);
}

// These paths must match the ones DiscoverProxy opens, character for character.
constexpr const char* kIe = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kSettings = "SOFTWARE\\Hexin Corp\\Hexin SSL Secure Proxy\\Settings";
constexpr const char* kComm = "SOFTWARE\\Hexin Corp\\Hexin SSL Secure Proxy\\Comm";

TEST(ProxyChoiceTest, ParseProxyServerTakesTheHttpsEntry) {
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {"http=proxy:80;https=127.0.0.1:8443", "127.0.0.1:8443"},
      {"127.0.0.1:8080", "127.0.0.1:8080"},
      {"127.0.0.10:1", "127.0.0.10:1"},
      {"proxy:80", ""},
      {"http=a:1; HTTPS =b:2;https=c:3", "b:2"},
      {"https=b=:2 ", "b:2 "},
      {"https", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ParseProxyServer(c.value)) << c.value;
  }
}

TEST(ProxyChoiceTest, SplitProxySpecFillsThreeFields) {
  std::string server;
  std::string user;
  plat::SecretBytes password;
  SplitProxySpec("p:1;u;pw;extra", &server, &user, &password);
  EXPECT_EQ("p:1", server);
  EXPECT_EQ("u", user);
  EXPECT_EQ("pw", plat::RevealCopy(password));
  // The second call shows that outputs are cleared: the "pw" from the first call is gone, and the
  // missing third field stays empty.
  SplitProxySpec("p:2;u2", &server, &user, &password);
  EXPECT_EQ("p:2", server);
  EXPECT_EQ("u2", user);
  EXPECT_TRUE(password.empty());
}

// -1 and nullptr mean the value is not written. The last three fields are the choice expected when
// credentials are applied.
struct RegistryCase {
  const char* name;
  plat::DWORD enable;
  const char* server;
  int installed;       // -1: Settings key missing
  bool comm;           // Comm key present
  int by_firewall;     // -1: missing
  const char* address; // nullptr: missing
  int port;            // -1: missing
  const char* user;
  const char* password;
  CommReading reading;
  ProxyAccess access;
  const char* proxy_name;
  const char* applied_user;
  const char* applied_password;
};

// Traced rows: ByFireWall 0 goes Direct even with an address present. A missing FirewallAddr with
// port 3128 gives the name ":3128". Strict with any of the three values missing stays
// Preconfigured.
const RegistryCase kRegistryCases[] = {
    {"IE proxy not on loopback", 1, "proxy:80", 1, true, 1, "fw", 8080, "u", "p",
     CommReading::Lenient, ProxyAccess::Preconfigured, "", "", ""},
    {"proxy disabled", 0, "127.0.0.1:8080", 1, true, 1, "fw", 8080, "u", "p", CommReading::Lenient,
     ProxyAccess::Preconfigured, "", "", ""},
    {"client not installed", 1, "127.0.0.1:8080", 2, true, 1, "fw", 8080, "u", "p",
     CommReading::Lenient, ProxyAccess::Preconfigured, "", "", ""},
    {"client settings missing", 1, "127.0.0.1:8080", -1, true, 1, "fw", 8080, "u", "p",
     CommReading::Lenient, ProxyAccess::Preconfigured, "", "", ""},
    {"comm missing goes direct", 1, "http=x:1;https=127.0.0.1:8443", 1, false, 0, nullptr, -1, "",
     "", CommReading::Lenient, ProxyAccess::Direct, "", "", ""},
    {"no firewall goes direct", 1, "127.0.0.1:8080", 1, true, 0, "fw", 8080, "u", "p",
     CommReading::Lenient, ProxyAccess::Direct, "", "", ""},
    {"firewall with user only", 1, "127.0.0.1:8080", 1, true, 1, "fwproxy", 8080, "u", "",
     CommReading::Lenient, ProxyAccess::Named, "fwproxy:8080", "u", ""},
    {"firewall address missing", 1, "127.0.0.1:8080", 1, true, 1, nullptr, 3128, "", "",
     CommReading::Lenient, ProxyAccess::Named, ":3128", "", ""},
    {"strict: comm missing stays preconfigured", 1, "127.0.0.1:8080", 1, false, 0, nullptr, -1,
     "", "", CommReading::Strict, ProxyAccess::Preconfigured, "", "", ""},
    {"strict: port missing stays preconfigured", 1, "127.0.0.1:8080", 1, true, 1, "fw", -1, "u",
     "p", CommReading::Strict, ProxyAccess::Preconfigured, "", "", ""},
    {"strict: complete firewall", 1, "127.0.0.1:8080", 1, true, 1, "fw", 81, "u", "p",
     CommReading::Strict, ProxyAccess::Named, "fw:81", "u", "p"},
};

TEST(ProxyChoiceTest, DiscoveredChoiceFollowsTheRegistry) {
  for (const RegistryCase& c : kRegistryCases) {
    // Constructed inside the loop, so each case gets its own TempMachine before any value is
    // written.
    plat::testing::TempMachine machine;
    SetValue(plat::HKEY_CURRENT_USER, kIe, "ProxyEnable", c.enable);
    SetValue(plat::HKEY_CURRENT_USER, kIe, "ProxyServer", std::string(c.server));
    if (c.installed >= 0) {
      SetValue(plat::HKEY_LOCAL_MACHINE, kSettings, "Installed", static_cast<plat::DWORD>(c.installed));
    }
    if (c.comm) {
      if (c.by_firewall >= 0) {
        SetValue(plat::HKEY_LOCAL_MACHINE, kComm, "ByFireWall", static_cast<plat::DWORD>(c.by_firewall));
      } else {
        // Writes some other value so the Comm key exists even when ByFireWall is left out.
        SetValue(plat::HKEY_LOCAL_MACHINE, kComm, "Other", plat::DWORD{0});
      }
      if (c.address != nullptr) {
        SetValue(plat::HKEY_LOCAL_MACHINE, kComm, "FirewallAddr", std::string(c.address));
      }
      if (c.port >= 0) {
        SetValue(plat::HKEY_LOCAL_MACHINE, kComm, "FirewallPort", static_cast<plat::DWORD>(c.port));
      }
      // The user and password are always written when the Comm key exists, even as empty strings;
      // an empty REG_SZ reads back as "".
      SetValue(plat::HKEY_LOCAL_MACHINE, kComm, "FirewallUser", std::string(c.user));
      SetValue(plat::HKEY_LOCAL_MACHINE, kComm, "FirewallPwd", std::string(c.password));
    }
    ProxyChoice choice = ChooseProxy(nullptr, c.reading, ProxyCredentials::Apply);
    EXPECT_EQ(c.access, choice.access) << c.name;
    EXPECT_EQ(c.proxy_name, choice.proxy_name) << c.name;
    EXPECT_EQ(c.applied_user, choice.user) << c.name;
    EXPECT_EQ(c.applied_password, plat::RevealCopy(choice.password)) << c.name;

    // Drop must give the same access as Apply, only without any credentials.
    ProxyChoice dropped = ChooseProxy(nullptr, c.reading, ProxyCredentials::Drop);
    EXPECT_EQ(c.access, dropped.access) << c.name;
    EXPECT_TRUE(dropped.user.empty() && dropped.password.empty()) << c.name;
  }
}

TEST(ProxyChoiceTest, ArgumentFormsNeedNoRegistry) {
  plat::testing::TempMachine machine;
  // Nothing is written, so reading the Internet Explorer values fails, discovery returns false,
  // and the choice is Preconfigured.
  EXPECT_EQ(ProxyAccess::Preconfigured, ChooseProxy(nullptr, CommReading::Lenient,
                                                    ProxyCredentials::Apply).access);
  ProxyChoice direct = ChooseProxy("NONEPROXY", CommReading::Lenient, ProxyCredentials::Apply);
  EXPECT_EQ(ProxyAccess::Direct, direct.access);
  ProxyChoice lower = ChooseProxy("noneproxy", CommReading::Lenient, ProxyCredentials::Apply);
  EXPECT_EQ(ProxyAccess::Named, lower.access);
  EXPECT_EQ("noneproxy", lower.proxy_name);
  ProxyChoice explicit_proxy =
      ChooseProxy("p:1;user;pw;x", CommReading::Lenient, ProxyCredentials::Apply);
  EXPECT_EQ("p:1", explicit_proxy.proxy_name);
  EXPECT_EQ("user", explicit_proxy.user);
  EXPECT_EQ("pw", plat::RevealCopy(explicit_proxy.password));
  // A 300-byte argument with no ";" becomes the proxy name, which is cut to 127 bytes.
  ProxyChoice long_name = ChooseProxy(std::string(300, 'h').c_str(), CommReading::Lenient,
                                      ProxyCredentials::Apply);
  EXPECT_EQ(127u, long_name.proxy_name.size());
}

}  // namespace
}  // namespace http_common
