// Setting up an emulated machine for the portal's login road, shared by the demo and the
// end-to-end tests: the settings (trust the demo CA for tokens, the portal CA for TLS and the
// portal's publisher for updates, allow the portal's site), the identity library installed and registered as its installer would,
// and the demo user restored from a certificate backup through the control's import wizard.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/machine/machine.h"

namespace portal {

// Host files made by tools/demo/make_demo_user.sh and make_portal_cert.sh (in one folder).
struct DemoFiles {
  // holds user.p12, ca.der, portal-ca.pem, portal.pem, portal.key, publisher.pem, publisher.key
  std::string folder;
};

// (section, key, value) for machine.ini. portal_host is the portal's "host[:port]": its pages'
// site, and where the channel control's updater looks for the portal's release; the publisher
// of that release is trusted for downloaded programs.
std::vector<std::pair<std::pair<std::string, std::string>, std::string>> PortalMachineSettings(
    const DemoFiles& files, const std::string& portal_host = "127.0.0.1");

// Writes those settings into the machine's machine.ini. "" or why it failed.
std::string SetPortalSettings(plat::Machine& machine, const DemoFiles& files,
                              const std::string& portal_host);

// Links host_file as windows_path (a program of the machine runs the host's file, as the hub
// and the system folder's regsvr32.exe do). "" or why it failed.
std::string PlaceProgram(plat::Machine& machine, const std::string& host_file,
                         const std::string& windows_path);

// Copies library_file (a host path of VEXA.dll) to C:\WINDOWS\system32 and registers it. "" or
// why it failed.
std::string InstallIdentityLibrary(plat::Machine& machine, const std::string& library_file);

// Copies library_file (a host path of VEXAClient.dll) to C:\WINDOWS\system32 and registers it.
// "" or why it failed.
std::string InstallChannelLibrary(plat::Machine& machine, const std::string& library_file);

// Copies host_file to windows_path on the machine, making its folder when needed. "" or why it
// failed.
std::string PlaceFile(plat::Machine& machine, const std::string& host_file,
                      const std::string& windows_path);

// Copies the backup to C:\Demo\user.cer and has a program's CertAdmin run its import wizard,
// which the machine's front-end answers. "" or why it failed.
std::string ImportDemoUser(plat::Machine& machine, const DemoFiles& files);

}  // namespace portal
