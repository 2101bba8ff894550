// The portal's login road end to end, as the demo runs it: the demo CA and user and the portal's
// TLS files made by the OpenSSL command line, VEXA.dll, Kestrin.exe and VEXAClient.dll installed
// on a temporary machine, the portal on 127.0.0.1 over HTTPS, its login page run by the page
// host, which logs in through the channel control and the hub started for it, the front-end
// script of the demo answering the wizard, the update and the login dialog.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/component_categories.h"
#include "platform/registry/registry_api.h"
#include "platform/trust/file_trust.h"
#include "platform/testing/temp_machine.h"
#include "tests/hub/hub_processes.h"
#include "tools/pagehost/page_host.h"
#include "tools/portal/hub_road.h"
#include "tools/portal/portal_machine.h"
#include "tools/portal/portal_server.h"
#include "tools/portal/update_release.h"

namespace {

constexpr char kHubPath[] = "C:\\WINDOWS\\system32\\Kestrin.exe";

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

  static std::string Settings(const char* script) {
    std::ostringstream ini;
    ini << "[frontend]\nscript=" << script << "\n";
    for (const auto& setting : portal::PortalMachineSettings({*s_files})) {
      ini << "[" << setting.first.first << "]\n" << setting.first.second << "=" << setting.second
          << "\n";
    }
    return ini.str();
  }

  // script: what the person at the screen does.
  explicit PortalRoadTest(const char* script = VEXA_DEMO_SCRIPT)
      : m_temp({}, Settings(script)),
        m_release(plat::testing::MakeTempFolder("portal-release")),
        m_server({VEXA_PORTAL_PAGES, *s_files + "/portal.pem", *s_files + "/portal.key",
                  m_release}) {
    (void)plat::CoInitialize(nullptr);
  }
  ~PortalRoadTest() override {
    plat::CoFreeUnusedLibraries();
    plat::CoUninitialize();
    // The hub outlives the page by design; the machine ends it when it goes.
    plat::testing::RemoveTree(m_release);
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

  std::set<pid_t> HubPids() {
    std::set<pid_t> pids = kestrin::testing::HubProcesses(KESTRIN_FILE, m_temp.root());
    // A hub the updater put in place runs from the machine's own file.
    const std::string installed = m_temp.Host(kHubPath);
    if (std::filesystem::exists(installed)) {
      const std::set<pid_t> updated = kestrin::testing::HubProcesses(installed, m_temp.root());
      pids.insert(updated.begin(), updated.end());
    }
    return pids;
  }

  std::vector<pagehost::PageVisit> Open(const std::string& url) {
    pagehost::PageHost host({}, [this](const std::string& line) { m_report += line + "\n"; });
    return host.Open(url);
  }

  // What the person saw and the suite logged, for a failure's message.
  std::string Seen() {
    std::string seen = "\n-- the screen:\n";
    auto transcript = m_temp.machine().front_end().Transcript();
    if (transcript.ok()) {
      for (const plat::FrontEndEvent& event : *transcript) {
        seen += event.kind + " [" + event.caption + "] " + event.text + " -> " + event.answer + "\n";
      }
    }
    std::ifstream log(m_temp.Host("C:\\WINDOWS\\system32\\VEXALog.txt"));
    return seen + "-- the log:\n" +
           std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  }

  static std::string* s_files;
  plat::testing::TempMachine m_temp;
  std::string m_release;  // the portal's update release, empty unless a test publishes one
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

// The portal's first visit on a fresh machine: the channel control installs the release the
// portal publishes (signed, one file as a zip package), and the browser restarted as a new
// process logs in without a second update.
class PortalFirstVisitTest : public PortalRoadTest {
 protected:
  PortalFirstVisitTest() : PortalRoadTest(VEXA_PORTAL_SCRIPT) {}

  // The portal publishes release and the login page is opened: the person agrees to the
  // update, which installs it, and the page asks for a browser restart.
  void FirstVisit(const std::vector<portal::ReleaseFile>& release) {
    ASSERT_EQ(portal::SetPortalSettings(m_temp.machine(), {*s_files}, m_server.HostAndPort()), "");
    ASSERT_EQ(portal::PublishRelease(release,
                                     {*s_files + "/publisher.pem", *s_files + "/publisher.key"},
                                     m_server.HostAndPort() + "/update/", m_release),
              "");
    auto first = Open(m_server.Url("login.html"));
    ASSERT_EQ(first.size(), 1u) << m_report << Seen();
    EXPECT_EQ(first[0].script_errors, 0) << m_report << Seen();
    EXPECT_NE(first[0].text.find(u8"请重新启动浏览器"), std::string::npos) << first[0].text << Seen();
  }

  // A browser process of its own opens the login page and logs in.
  void RestartedBrowserLogsIn() {
    EXPECT_EQ(portal::RunBrowserProcess(VEXA_PAGE_HOST_PROGRAM, m_temp.root(),
                                        m_server.Url("login.html")),
              0)
        << Seen();
    const auto decisions = m_server.Decisions();
    ASSERT_EQ(decisions.size(), 1u) << Seen();
    EXPECT_EQ(decisions[0].rfind("login accepted: user 310101", 0), 0u) << decisions[0];
  }
};

TEST_F(PortalFirstVisitTest, TheReleaseIsInstalledAndTheRestartedBrowserLogsIn) {
  ASSERT_EQ(portal::PlaceProgram(m_temp.machine(), REGSVR32_FILE,
                                 "C:\\WINDOWS\\system32\\regsvr32.exe"),
            "");
  SetUpMachineAndPortal();
  ASSERT_NO_FATAL_FAILURE(
      FirstVisit(portal::FirstVisitRelease(VEXAADDRESS_LIBRARY_FILE, DORVIK_LIBRARY_FILE)));
  EXPECT_TRUE(m_server.Decisions().empty());

  // Each file is in the system folder as built, with its publisher's signature, and registered.
  const std::pair<const char*, std::string> installed[] = {
      {"VEXAAddress.dll", VEXAADDRESS_LIBRARY_FILE}, {"Dorvik.dll", DORVIK_LIBRARY_FILE}};
  for (const auto& file : installed) {
    const std::string host = m_temp.Host(std::string("C:\\WINDOWS\\system32\\") + file.first);
    auto trusted = plat::VerifyFileTrust(host);
    ASSERT_TRUE(trusted.ok()) << file.first << ": " << trusted.status().ToString();
    EXPECT_EQ(trusted->content_bytes, std::filesystem::file_size(file.second)) << file.first;
    EXPECT_EQ(portal::ReleaseVersionOf(host), portal::ReleaseVersionOf(file.second));
  }
  for (const char16_t* prog_id : {u"VEXAAddress.VEXAAddressNote", u"Dorvik.MButton"}) {
    plat::CLSID clsid{};
    ASSERT_EQ(plat::CLSIDFromProgID(prog_id, &clsid), plat::S_OK);
    // Pages create only controls registered as safe for scripting.
    const std::string safe = "CLSID\\" + plat::FormatGuid(clsid) + "\\Implemented Categories\\" +
                             plat::FormatGuid(plat::CATID_SafeForScripting);
    plat::HKEY key = nullptr;
    EXPECT_EQ(plat::RegOpenKeyExA(plat::HKEY_CLASSES_ROOT, safe.c_str(), 0, plat::KEY_READ, &key),
              0)
        << safe;
    plat::RegCloseKey(key);
  }

  ASSERT_NO_FATAL_FAILURE(RestartedBrowserLogsIn());
  int questions = 0;
  auto transcript = m_temp.machine().front_end().Transcript();
  ASSERT_TRUE(transcript.ok());
  for (const plat::FrontEndEvent& event : *transcript) {
    questions += event.kind == "MessageBox" &&
                 event.text.find("是否马上更新") != std::string::npos;
  }
  EXPECT_EQ(questions, 1);
  // The engine reaches the directory on the portal's own port.
  std::ifstream engine(m_temp.Host("C:\\olvar\\calls.log"));
  const std::string calls((std::istreambuf_iterator<char>(engine)), std::istreambuf_iterator<char>());
  const std::string port = m_server.HostAndPort().substr(m_server.HostAndPort().find(':') + 1);
  EXPECT_NE(calls.find("SetParameters\t127.0.0.1/VEXAService/Member/ComponentDataProvider.aspx\t" +
                       port + "\t"),
            std::string::npos)
      << calls;
}

// A copy at copy of the built file host_file whose version record gives every number as 0, as
// an earlier release of it would be installed.
std::string OlderRelease(const std::string& host_file, const std::string& copy) {
  std::ifstream in(host_file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string key = "\\ProductVersion=";
  const std::size_t at = bytes.find(key);
  if (at == std::string::npos) {
    return host_file + " has no version record";
  }
  for (std::size_t i = at + key.size(); i < bytes.size() && bytes[i] != '\n'; ++i) {
    if (bytes[i] >= '1' && bytes[i] <= '9') {
      bytes[i] = '0';
    }
  }
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
  return "";
}

// An update that replaces the hub program and the identity library it loads: the new program
// is runnable like the one it replaced, registers itself (the old hub was never registered, so
// the login below reaches only a hub whose "-RegServer" ran), and the restarted browser logs in
// through the new hub and library.
TEST_F(PortalFirstVisitTest, AReleaseReplacingTheHubAndALibraryLeavesThemRunnableAndRegistered) {
  const std::string old_hub = m_temp.root() + "/old-Kestrin.exe";
  const std::string old_library = m_temp.root() + "/old-VEXA.dll";
  ASSERT_EQ(OlderRelease(KESTRIN_FILE, old_hub), "");
  ASSERT_EQ(OlderRelease(VEXA_LIBRARY_FILE, old_library), "");
  plat::Machine& machine = m_temp.machine();
  ASSERT_EQ(portal::PlaceProgram(machine, REGSVR32_FILE, "C:\\WINDOWS\\system32\\regsvr32.exe"), "");
  ASSERT_EQ(portal::InstallIdentityLibrary(machine, old_library), "");
  ASSERT_EQ(portal::PlaceFile(machine, old_hub, kHubPath), "");
  ASSERT_TRUE(machine.fs().SetExecutable(m_temp.Host(kHubPath), true).ok());
  ASSERT_EQ(portal::PlaceFile(machine, OLVAR_STAND_IN_FILE, "C:\\WINDOWS\\system32\\Olvar.dll"),
            "");
  ASSERT_EQ(portal::InstallChannelLibrary(machine, VEXACLIENT_LIBRARY_FILE), "");
  ASSERT_EQ(portal::ImportDemoUser(machine, {*s_files}), "");
  ASSERT_TRUE(m_server.Start());
  ASSERT_NO_FATAL_FAILURE(FirstVisit({{KESTRIN_FILE, "Kestrin.exe", false, true},
                                      {VEXA_LIBRARY_FILE, "VEXA.dll", true, true}}));

  for (const auto& [name, built] : {std::pair<std::string, std::string>{"Kestrin.exe", KESTRIN_FILE},
                                    {"VEXA.dll", VEXA_LIBRARY_FILE}}) {
    const std::string host = m_temp.Host("C:\\WINDOWS\\system32\\" + name);
    EXPECT_EQ(portal::ReleaseVersionOf(host), portal::ReleaseVersionOf(built)) << name;
  }
  EXPECT_TRUE(machine.fs().Stat(m_temp.Host(kHubPath))->executable);
  EXPECT_EQ(Seen().find("can not be registered"), std::string::npos) << Seen();
  plat::CLSID hub{};
  EXPECT_EQ(plat::CLSIDFromProgID(u"Kestrin.Vexa", &hub), plat::S_OK) << Seen();

  ASSERT_NO_FATAL_FAILURE(RestartedBrowserLogsIn());
  EXPECT_EQ(HubPids().size(), 1u);
}

TEST_F(PortalRoadTest, WelcomeWithoutTokenIsRefused) {
  ASSERT_TRUE(m_server.Start());
  auto visits = Open(m_server.Url("welcome"));
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].status_code, 403);
  EXPECT_EQ(m_server.Decisions(), std::vector<std::string>{"login refused: no login token"});
}

}  // namespace
