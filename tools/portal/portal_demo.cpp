// The login road as a user of the suite meets it: on a fresh emulated machine the demo user's
// certificate is restored through the import wizard, then the page host opens the portal's
// login page. On this first visit the channel control installs the release the portal
// publishes, signed by its publisher, and asks for a browser restart; in the restarted browser
// (a process of its own) the page logs in through the channel control and the hub, and the
// portal verifies the token with VEXAServer. A client process then finds that login in the hub.
// Prints what the person at the screen saw and did and what the portal decided.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/machine/file_system.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "tools/pagehost/page_host.h"
#include "tools/portal/hub_road.h"
#include "tools/portal/portal_machine.h"
#include "tools/portal/portal_server.h"
#include "tools/portal/update_release.h"

namespace {

void Heading(const char* title) { std::printf("\n== %s\n", title); }

// One line of the stand-in engine's record ("process thread export arguments...", tab-separated)
// without the process and thread, and with the messaging password of a login left out.
void PrintEngineCall(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) {
    fields.push_back(field);
  }
  if (fields.size() < 3) {
    return;
  }
  const bool login = fields[2] == "InitAndAutoLogin" || fields[2] == "Login" ||
                     fields[2] == "SetUserInfo";
  std::string shown = " ";
  for (std::size_t i = 2; i < fields.size(); ++i) {
    shown += " " + (login && i == 4 ? std::string("***") : fields[i]);
  }
  std::printf("%s\n", shown.c_str());
}

// Each file of the release as the machine has it now: its version and its registration.
bool PrintInstalledRelease(plat::Machine& machine) {
  const std::pair<const char*, const char16_t*> release[] = {
      {"VEXAAddress.dll", u"VEXAAddress.VEXAAddressNote"}, {"Dorvik.dll", u"Dorvik.MButton"}};
  bool all = true;
  for (const auto& file : release) {
    auto host = machine.ResolvePath(machine.SystemDirectory() + "\\" + file.first);
    const std::string version = host.ok() ? portal::ReleaseVersionOf(*host) : "";
    plat::CLSID clsid{};
    const bool registered = plat::SUCCEEDED(plat::CLSIDFromProgID(file.second, &clsid));
    std::printf("  %s: %s, %s\n", file.first,
                version.empty() ? "not installed" : ("version " + version).c_str(),
                registered ? "registered" : "not registered");
    all = all && !version.empty() && registered;
  }
  return all;
}

// The channel library's lines in the suite's log.
void PrintUpdaterLog(plat::Machine& machine) {
  auto host = machine.ResolvePath(machine.SystemDirectory() + "\\VEXALog.txt");
  auto log = host.ok() ? plat::ReadWholeFile(machine.fs(), *host) : host.status();
  std::istringstream lines(log.ok() ? *log : std::string());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("[VEXAClient]", 0) == 0) {
      std::printf("  %s\n", plat::GbkToUtf8(line.substr(0, line.find_last_not_of("\r") + 1)).c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--hub-client") {
    return portal::HubClientMain(argv[2]);
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: vexa-portal-demo MACHINE_ROOT FILES\n"
                 "  FILES: a folder made by tools/demo/make_demo_user.sh and "
                 "tools/portal/make_portal_cert.sh\n");
    return 2;
  }
  const portal::DemoFiles files{argv[2]};
  // The portal first: the machine's settings name its address, and its release names it too.
  const std::string release_folder = files.folder + "/update";
  std::error_code made;
  std::filesystem::create_directories(release_folder, made);
  portal::PortalServer server({VEXA_PORTAL_PAGES, files.folder + "/portal.pem",
                               files.folder + "/portal.key", release_folder});
  if (!server.Start()) {
    std::printf("the portal could not start\n");
    return 1;
  }
  const std::string published = portal::PublishRelease(
      portal::FirstVisitRelease(VEXAADDRESS_LIBRARY_FILE, DORVIK_LIBRARY_FILE),
      {files.folder + "/publisher.pem", files.folder + "/publisher.key"},
      server.HostAndPort() + "/update/", release_folder);
  if (!published.empty()) {
    std::printf("the portal's release could not be published: %s\n", published.c_str());
    return 1;
  }
  {
    auto first = plat::Machine::Open(argv[1]);
    const bool set =
        first.ok() && (*first)->SetSetting("frontend", "script", VEXA_PORTAL_SCRIPT).ok() &&
        portal::SetPortalSettings(**first, files, server.HostAndPort()).empty();
    if (!set) {
      std::fprintf(stderr, "vexa-portal-demo: cannot set up the machine's settings\n");
      return 1;
    }
  }
  auto opened = plat::Machine::Open(argv[1]);
  if (!opened.ok()) {
    std::fprintf(stderr, "vexa-portal-demo: %s\n", opened.status().ToString().c_str());
    return 1;
  }
  plat::Machine& machine = **opened;
  plat::ScopedMachine current(machine);
  (void)plat::CoInitialize(nullptr);

  Heading("The portal road: installing the suite and the demo user");
  std::string failed = portal::InstallIdentityLibrary(machine, VEXA_LIBRARY_FILE);
  if (failed.empty()) {
    failed = portal::InstallHub(machine, KESTRIN_FILE);
  }
  if (failed.empty()) {
    failed = portal::PlaceFile(machine, OLVAR_STAND_IN_FILE, "C:\\WINDOWS\\system32\\Olvar.dll");
  }
  if (failed.empty()) {
    failed = portal::PlaceProgram(machine, REGSVR32_FILE, "C:\\WINDOWS\\system32\\regsvr32.exe");
  }
  if (failed.empty()) {
    failed = portal::InstallChannelLibrary(machine, VEXACLIENT_LIBRARY_FILE);
  }
  if (failed.empty()) {
    failed = portal::ImportDemoUser(machine, files);
  }
  if (!failed.empty()) {
    std::printf("set-up failed: %s\n", failed.c_str());
    return 1;
  }
  std::printf("VEXA.dll, Kestrin.exe and VEXAClient.dll registered, the stand-in messaging "
              "engine Olvar.dll beside them; the demo user restored through the import wizard\n");
  std::printf("the portal publishes VEXAAddress.dll (as a zip package) and Dorvik.dll, signed by "
              "the demo publisher the machine trusts, at %s\n",
              server.Url("update/AutoUpdate.xml").c_str());

  Heading("The first visit: the page host on the portal's login page");
  const std::string login = server.Url("login.html");
  std::printf("opening %s\n", login.c_str());
  int script_errors = 0;
  {
    pagehost::PageHost host({}, [](const std::string& line) { std::printf("  %s\n", line.c_str()); });
    for (const pagehost::PageVisit& visit : host.Open(login)) {
      script_errors += visit.script_errors;
      std::printf("page shown: %s: %s\n", visit.title.c_str(), visit.text.c_str());
    }
  }
  Heading("What the channel control's update installed");
  const bool updated = PrintInstalledRelease(machine);
  PrintUpdaterLog(machine);

  Heading("The browser restarts: the login page in a new browser process");
  std::fflush(stdout);  // the child writes to the same output
  const int browser = portal::RunBrowserProcess(VEXA_PAGE_HOST_PROGRAM, machine.root(), login);

  Heading("The messaging engine in the hub, started by the welcome page");
  auto engine_calls = plat::ReadWholeFile(machine.fs(), machine.root() + "/drive_c/olvar/calls.log");
  std::istringstream calls(engine_calls.ok() ? *engine_calls : std::string());
  for (std::string line; std::getline(calls, line);) {
    PrintEngineCall(line);
  }

  Heading("The hub: another client process shares the page's login");
  int hub_failures = 0;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::fflush(stdout);
  if (portal::RunHubClientProcess(self, machine.root(), "whoami") != 0) {
    ++hub_failures;
  }

  Heading("What the person at the screen saw and did");
  auto seen = machine.front_end().Transcript();
  if (seen.ok()) {
    for (const plat::FrontEndEvent& event : *seen) {
      std::printf("  %s  [%s]  %s  -> %s\n", event.kind.c_str(),
                  plat::GbkToUtf8(event.caption).c_str(), plat::GbkToUtf8(event.text).c_str(),
                  plat::GbkToUtf8(event.answer).c_str());
    }
  }
  Heading("What the portal decided");
  bool accepted = false;
  for (const std::string& decision : server.Decisions()) {
    std::printf("  %s\n", decision.c_str());
    accepted = accepted || decision.rfind("login accepted", 0) == 0;
  }
  const bool ok = updated && accepted && script_errors == 0 && browser == 0 && hub_failures == 0;
  std::printf("\n%s\n", ok ? "portal demo finished: the suite is updated and the user is logged in"
                           : "portal demo finished with failures");
  return ok ? 0 : 1;
}
