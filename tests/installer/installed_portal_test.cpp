// The portal's login road run from the copies the installer put in place: VEXASetup.exe installs
// the setup folder on a fresh machine, then the demo user is restored through the installed
// identity control, the page host logs in on the portal's login page with the control as the
// installer registered it, and two client processes of the hub reach the hub that COM starts
// from the system folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/com/activation.h"
#include "tests/installer/installer_fixture.h"
#include "tools/pagehost/page_host.h"
#include "tools/portal/hub_road.h"
#include "tools/portal/portal_machine.h"
#include "tools/portal/portal_server.h"

namespace {

std::string* g_files = nullptr;

std::string PortalSettings() {
  if (g_files == nullptr) {
    g_files = new std::string(plat::testing::MakeTempFolder("installed-portal-files"));
    const std::string make = "sh " VEXA_SOURCE_DIR "/tools/demo/make_demo_user.sh " + *g_files +
                             " Wang1234 && sh " VEXA_SOURCE_DIR
                             "/tools/portal/make_portal_cert.sh " + *g_files;
    EXPECT_EQ(std::system(make.c_str()), 0);
  }
  std::ostringstream ini;
  for (const auto& setting : portal::PortalMachineSettings({*g_files})) {
    ini << "[" << setting.first.first << "]\n" << setting.first.second << "=" << setting.second
        << "\n";
  }
  return ini.str();
}

class InstalledPortalTest : public installer_test::InstallerTest {
 protected:
  static void TearDownTestSuite() {
    if (g_files != nullptr) {
      plat::testing::RemoveTree(*g_files);
      delete g_files;
      g_files = nullptr;
    }
  }
  InstalledPortalTest() : InstallerTest(PortalSettings()) { (void)plat::CoInitialize(nullptr); }
  ~InstalledPortalTest() override {
    plat::CoFreeUnusedLibraries();
    plat::CoUninitialize();
  }
};

TEST_F(InstalledPortalTest, TheLoginRoadRunsFromTheInstalledCopies) {
  // The person installs first, then walks the demo's identity road.
  std::vector<std::string> answers = installer_test::kInstallAnswers;
  std::ifstream road(VEXA_DEMO_SCRIPT);
  for (std::string line; std::getline(road, line);) {
    answers.push_back(line);
  }
  Answer(answers);
  installer_test::SetupRun install = Finish(Start(installer_test::kSetupFolder + "/VEXASetup.exe", {}));
  ASSERT_EQ(install.exit_code, 0) << ::testing::PrintToString(install.Boxes());

  ASSERT_EQ(portal::ImportDemoUser(m_temp.machine(), {*g_files}), "");
  portal::PortalServer server(
      {VEXA_PORTAL_PAGES, *g_files + "/portal.pem", *g_files + "/portal.key", ""});
  ASSERT_TRUE(server.Start());
  std::string report;
  pagehost::PageHost host({}, [&report](const std::string& line) { report += line + "\n"; });
  auto visits = host.Open(server.Url("login.html"));
  ASSERT_EQ(visits.size(), 2u) << report;
  EXPECT_EQ(visits[0].script_errors + visits[1].script_errors, 0) << report;
  const auto decisions = server.Decisions();
  ASSERT_EQ(decisions.size(), 1u) << report;
  EXPECT_EQ(decisions[0].rfind("login accepted: user 310101", 0), 0u) << decisions[0];

  // The page logged in through the installed channel control and the hub COM started from the
  // system folder; another client of that hub finds the same login without a dialog.
  EXPECT_EQ(portal::RunHubClientProcess(VEXA_PORTAL_DEMO, m_temp.root(), "whoami"), 0);
}

}  // namespace
