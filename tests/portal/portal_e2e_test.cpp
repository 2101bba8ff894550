// The portal's login road end to end, as the demo runs it: the demo CA and user and the portal's
// TLS files made by the OpenSSL command line, VEXA.dll, Kestrin.exe and VEXAClient.dll installed
// on a temporary machine, the portal on 127.0.0.1 over HTTPS, its login page run by the page
// host, which logs in through the channel control and the hub started for it, the front-end
// script of the demo answering the wizard and the login dialog.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/com/activation.h"
#include "platform/testing/temp_machine.h"
#include "tests/hub/hub_processes.h"
#include "tools/pagehost/page_host.h"
#include "tools/portal/hub_road.h"
#include "tools/portal/portal_machine.h"
#include "tools/portal/portal_server.h"

namespace {

class PortalRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_files = new std::string(plat::testing::MakeTempFolder("portal-files"));
    const std::string make = "sh " VEXA_SOURCE_DIR "/tools/demo/make_demo_user.sh " + *s_files +
                             " Wang1234 && sh " VEXA_SOURCE_DIR
                             "/tools/portal/make_portal_cert.sh " + *s_files;
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  static void TearDownTestSuite() {
    plat::testing::RemoveTree(*s_files);
    delete s_files;
  }

  static std::string Settings() {
    std::ostringstream ini;
    ini << "[frontend]\nscript=" << VEXA_DEMO_SCRIPT << "\n";
    for (const auto& setting : portal::PortalMachineSettings({*s_files})) {
      ini << "[" << setting.first.first << "]\n" << setting.first.second << "=" << setting.second
          << "\n";
    }
    return ini.str();
  }

  PortalRoadTest()
      : m_temp({}, Settings()),
        m_server({VEXA_PORTAL_PAGES, *s_files + "/portal.pem", *s_files + "/portal.key"}) {
    (void)plat::CoInitialize(nullptr);
  }
  ~PortalRoadTest() override {
    plat::CoFreeUnusedLibraries();
    plat::CoUninitialize();
    // The hub outlives the page by design; end the one the page started.
    for (pid_t pid : HubPids()) {
      kill(pid, SIGKILL);
    }
  }

  void SetUpMachineAndPortal() {
    ASSERT_EQ(portal::InstallIdentityLibrary(m_temp.machine(), VEXA_LIBRARY_FILE), "");
    ASSERT_EQ(portal::InstallHub(m_temp.machine(), KESTRIN_FILE), "");
    ASSERT_EQ(portal::PlaceFile(m_temp.machine(), OLVAR_STAND_IN_FILE,
                                "C:\\WINDOWS\\system32\\Olvar.dll"),
              "");
    ASSERT_EQ(portal::InstallChannelLibrary(m_temp.machine(), VEXACLIENT_LIBRARY_FILE), "");
    ASSERT_EQ(portal::ImportDemoUser(m_temp.machine(), {*s_files}), "");
    ASSERT_TRUE(m_server.Start());
  }

  std::set<pid_t> HubPids() { return kestrin::testing::HubProcesses(KESTRIN_FILE, m_temp.root()); }

  std::vector<pagehost::PageVisit> Open(const std::string& url) {
    pagehost::PageHost host({}, [this](const std::string& line) { m_report += line + "\n"; });
    return host.Open(url);
  }

  static std::string* s_files;
  plat::testing::TempMachine m_temp;
  portal::PortalServer m_server;
  std::string m_report;
};

std::string* PortalRoadTest::s_files = nullptr;

TEST_F(PortalRoadTest, LoginPageLogsInAndPortalVerifiesTheToken) {
  SetUpMachineAndPortal();
  auto visits = Open(m_server.Url("login.html"));
  ASSERT_EQ(visits.size(), 2u) << m_report;
  EXPECT_EQ(visits[0].script_errors + visits[1].script_errors, 0) << m_report;
  EXPECT_EQ(visits[1].status_code, 200);
  EXPECT_NE(visits[1].text.find("310101"), std::string::npos) << visits[1].text;
  const auto decisions = m_server.Decisions();
  ASSERT_EQ(decisions.size(), 1u);
  EXPECT_EQ(decisions[0].rfind("login accepted: user 310101", 0), 0u) << decisions[0];
  // The login went through the hub, which stays for the browser's other windows; the welcome
  // page started the messaging engine there with the cookies the portal set.
  EXPECT_EQ(HubPids().size(), 1u);
  EXPECT_NE(visits[1].text.find(u8"即时消息已启动"), std::string::npos) << visits[1].text;
  std::ifstream engine(m_temp.Host("C:\\olvar\\calls.log"));
  const std::string calls((std::istreambuf_iterator<char>(engine)), std::istreambuf_iterator<char>());
  EXPECT_NE(calls.find("SetParameters\t127.0.0.1/VEXAService/Member/ComponentDataProvider.aspx"
                       "\t443\t1\tOA.USID*OA.SNID\t310101*"),
            std::string::npos)
      << calls;

  // The same token again is a replay, and a token with another signature does not verify.
  std::string forged = visits[1].url;
  forged.replace(forged.find("signature=") + 10, 4, "AAAA");
  Open(visits[1].url);
  Open(forged);
  const auto later = m_server.Decisions();
  ASSERT_EQ(later.size(), 3u);
  EXPECT_EQ(later[1], "login refused: the token was already used");
  EXPECT_EQ(later[2].rfind("login refused: the signature does not verify", 0), 0u) << later[2];
}

TEST_F(PortalRoadTest, TheChannelControlRefusesAPortalSiteThatIsNotAllowed) {
  SetUpMachineAndPortal();
  ASSERT_TRUE(m_temp.machine().SetSetting("vexa", "allowed_sites", "portal.vexa.example").ok());
  auto visits = Open(m_server.Url("login.html"));
  ASSERT_EQ(visits.size(), 1u) << m_report;
  EXPECT_EQ(visits[0].script_errors, 1) << m_report;
  EXPECT_TRUE(m_server.Decisions().empty());
  EXPECT_TRUE(HubPids().empty());
}

TEST_F(PortalRoadTest, WelcomeWithoutTokenIsRefused) {
  ASSERT_TRUE(m_server.Start());
  auto visits = Open(m_server.Url("welcome"));
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].status_code, 403);
  EXPECT_EQ(m_server.Decisions(), std::vector<std::string>{"login refused: no login token"});
}

}  // namespace
