// Machine set-up for the portal road.
#include "tools/portal/portal_machine.h"

#include <filesystem>

#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/machine/file_system.h"
#include "platform/text/gbk.h"
#include "tools/portal/dispatch_call.h"

namespace portal {

namespace {

// Both install paths are machine paths: InstallLibrary copies the library there through PlaceFile
// and then hands the same string to RegisterServerLibrary.
constexpr char kLibraryPath[] = "C:\\WINDOWS\\system32\\VEXA.dll";
constexpr char kChannelLibraryPath[] = "C:\\WINDOWS\\system32\\VEXAClient.dll";
// Where the front-end script expects the backup the person restores.
constexpr char kBackupPath[] = "C:\\Demo\\user.cer";

// A host path as a path of the machine's drive Z:, which is the host's "/".
std::string OnDriveZ(const std::string& host_path) {
  // A host path such as /tmp/demo/ca.der becomes Z:\tmp\demo\ca.der; the leading slash supplies
  // the backslash after the colon, and the result is returned as GBK text.
  std::string path = "Z:";
  for (char c : host_path) {
    path.push_back(c == '/' ? '\\' : c);
  }
  return plat::Utf8ToGbk(path);
}

}  // namespace

std::string PlaceFile(plat::Machine& machine, const std::string& host_file,
                      const std::string& windows_path) {
  // The whole host file is read into memory before the target is resolved; if either step fails,
  // the read's status is reported before the path's.
  auto bytes = plat::ReadWholeFile(machine.fs(), host_file);
  auto target = machine.ResolvePath(windows_path);
  if (!bytes.ok() || !target.ok()) {
    return (!bytes.ok() ? bytes.status() : target.status()).ToString();
  }
  const std::string folder = plat::HostParentFolder(*target);
  // The folder is made only when Stat fails on it, so a folder that already exists is left alone.
  if (!machine.fs().Stat(folder).ok()) {
    plat::Status made = machine.fs().CreateFolder(folder);
    if (!made.ok()) {
      return made.ToString();
    }
  }
  plat::Status written =
      plat::WriteFileAtomically(machine.fs(), *target, bytes->data(), bytes->size());
  return written.ok() ? std::string() : written.ToString();
}

namespace {

// Copies a control library to the system folder and registers it as its installer does.
std::string InstallLibrary(plat::Machine& machine, const std::string& library_file,
                           const std::string& windows_path, const std::string& name) {
  // Registration runs only after the copy succeeds, because RegisterServerLibrary is given the
  // machine path of the copied file.
  std::string copied = PlaceFile(machine, library_file, windows_path);
  if (!copied.empty()) {
    return "copy " + name + ": " + copied;
  }
  const plat::HRESULT hr =
      plat::RegisterServerLibrary(windows_path.c_str(), plat::RegistrarAction::Register);
  // Each failure is prefixed with its step and the library, e.g. "register VEXA.dll: " followed by
  // the HRESULT's text.
  return plat::SUCCEEDED(hr) ? std::string() : "register " + name + ": " + plat::HresultText(hr);
}

}  // namespace

std::vector<std::pair<std::pair<std::string, std::string>, std::string>> PortalMachineSettings(
    const DemoFiles& files, const std::string& portal_host) {
  // The trust anchors and the publisher are given as Z: paths to files in the demo folder, while
  // ca_bundle stays a plain host path with forward slashes.
  return {{{"vexa", "verify_trust_anchors"}, OnDriveZ(files.folder + "/ca.der")},
          {{"vexa", "allowed_sites"}, "127.0.0.1"},
          {{"vexa", "server_host"}, portal_host},
          {{"inet", "ca_bundle"}, files.folder + "/portal-ca.pem"},
          {{"trust", "publishers"}, OnDriveZ(files.folder + "/publisher.pem")}};
}

std::string SetPortalSettings(plat::Machine& machine, const DemoFiles& files,
                              const std::string& portal_host) {
  // Settings are written in list order and the first failure stops the loop, so the settings
  // before it stay written.
  for (const auto& setting : PortalMachineSettings(files, portal_host)) {
    plat::Status set = machine.SetSetting(setting.first.first, setting.first.second, setting.second);
    if (!set.ok()) {
      return "[" + setting.first.first + "] " + setting.first.second + ": " + set.ToString();
    }
  }
  return "";
}

std::string PlaceProgram(plat::Machine& machine, const std::string& host_file,
                         const std::string& windows_path) {
  auto target = machine.ResolvePath(windows_path);
  if (!target.ok()) {
    return target.status().ToString();
  }
  // Removing first lets an earlier file or link at the target be replaced. Only the link's outcome
  // decides the result, because create_symlink resets the shared error code.
  std::error_code error;
  std::filesystem::remove(*target, error);
  // The machine's program is a symbolic link, so running it runs the host's own file, and later
  // changes to that file show through.
  std::filesystem::create_symlink(host_file, *target, error);
  return error ? "place " + windows_path + ": " + error.message() : std::string();
}

std::string InstallIdentityLibrary(plat::Machine& machine, const std::string& library_file) {
  return InstallLibrary(machine, library_file, kLibraryPath, "VEXA.dll");
}

std::string InstallChannelLibrary(plat::Machine& machine, const std::string& library_file) {
  return InstallLibrary(machine, library_file, kChannelLibraryPath, "VEXAClient.dll");
}

std::string ImportDemoUser(plat::Machine& machine, const DemoFiles& files) {
  // The backup must be in place before the wizard runs, since the front-end script looks for it at
  // kBackupPath.
  std::string placed = PlaceFile(machine, files.folder + "/user.p12", kBackupPath);
  if (!placed.empty()) {
    return "place the backup: " + placed;
  }
  plat::ComPtr<plat::IDispatch> admin;
  plat::HRESULT hr = CreateByProgId(u"VEXA.CertAdmin", &admin);
  if (plat::FAILED(hr)) {
    return "create CertAdmin: " + plat::HresultText(hr);
  }
  // The three calls run in this order on one CertAdmin object. A failed HRESULT or a nonzero code
  // stops at that step, so VEXAUninitialize is skipped after a failed import.
  const char16_t* steps[] = {u"VEXAInitialize", u"CertImport", u"VEXAUninitialize"};
  for (const char16_t* step : steps) {
    // Each call gets one fresh out-parameter for its message, and code takes the return value; on
    // failure the error text joins the step name, HRESULT text, code and that message.
    std::vector<plat::Variant> message(1);
    plat::Variant code;
    hr = CallByName(admin.get(), step, &message, code.get());
    if (plat::FAILED(hr) || plat::ReadI4(*code) != 0) {
      return plat::GbkToUtf8(plat::Utf16ToGbk(step)) + ": " + plat::HresultText(hr) + " code " +
             std::to_string(plat::ReadI4(*code)) + " " + plat::GbkToUtf8(plat::ReadGbk(*message[0]));
    }
  }
  return "";
}

}  // namespace portal
