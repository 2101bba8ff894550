// Setting up an emulated machine for the portal's login road, shared by the demo and the
// end-to-end tests: the settings (trust the demo CA for tokens and the portal CA for TLS, allow
// the portal's site), the identity library installed and registered as its installer would,
// and the demo user restored from a certificate backup through the control's import wizard.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/machine/machine.h"

namespace portal {

// Host files made by tools/demo/make_demo_user.sh and make_portal_cert.sh (in one folder).
struct DemoFiles {
  std::string folder;  // holds user.p12, ca.der, portal-ca.pem, portal.pem, portal.key
};

// (section, key, value) for machine.ini.
std::vector<std::pair<std::pair<std::string, std::string>, std::string>> PortalMachineSettings(
    const DemoFiles& files);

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
