// The suite's main job, as far as it is built: on a fresh emulated machine, find the Windows
// version, the product key and the install path, make the data folder tree, keep records in a
// record file (and repair it from its mirror), run the identity service's login road with a
// generated CA and user, and show the log lines written on the way. Text is GBK inside; it is
// turned into UTF-8 only for the terminal.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/install_path.h"
#include "foundation/os_name.h"
#include "foundation/store/record_file.h"
#include "foundation/write_log.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry_api.h"
#include "platform/text/gbk.h"
#include "tools/demo/identity_road.h"

namespace {

constexpr std::uint32_t kRecordBytes = 45;

void Say(const std::string& gbk) { std::printf("%s\n", plat::GbkToUtf8(gbk).c_str()); }

void Heading(const char* title) { std::printf("\n== %s\n", title); }

std::string HostSize(plat::Machine& machine, const std::string& windows_path) {
  auto host = machine.ResolvePath(windows_path);
  if (!host.ok()) {
    return "?";
  }
  auto info = machine.fs().Stat(*host);
  return info.ok() ? std::to_string(info->size_bytes) + " bytes" : "missing";
}

// A REG_SZ value of the product key, or a note saying why there is none.
std::string ProductValue(plat::HKEY root, const char* name) {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(root, "SOFTWARE\\QRN\\VEXA", 0, plat::KEY_READ, &key) != 0) {
    return "(no product key yet)";
  }
  char value[512] = {};
  plat::DWORD size = sizeof(value) - 1;
  plat::DWORD type = 0;
  const auto status = plat::RegQueryValueExA(key, name, nullptr, &type,
                                             reinterpret_cast<plat::BYTE*>(value), &size);
  plat::RegCloseKey(key);
  return status == 0 ? std::string(value) : std::string("(not set)");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr,
                 "usage: vexa-demo MACHINE_ROOT [USER_FILES LOGIN_PASSWORD]\n"
                 "  MACHINE_ROOT: a folder for a fresh machine\n"
                 "  USER_FILES:   a folder with user.p12 and ca.der (tools/demo/make_demo_user.sh)\n");
    return 2;
  }
  if (argc == 4) {
    // The person at the screen on the identity road is the scripted front-end, answering from
    // the script kept beside the demo; it is taken when the machine opens.
    auto first = plat::Machine::Open(argv[1]);
    if (!first.ok() || !(*first)->SetSetting("frontend", "script", VEXA_DEMO_SCRIPT).ok()) {
      std::fprintf(stderr, "vexa-demo: cannot set the front-end script\n");
      return 1;
    }
  }
  auto opened = plat::Machine::Open(argv[1]);
  if (!opened.ok()) {
    std::fprintf(stderr, "vexa-demo: %s\n", opened.status().ToString().c_str());
    return 1;
  }
  plat::Machine& machine = **opened;
  plat::ScopedMachine current(machine);
  int failures = 0;

  Heading("The emulated machine");
  std::printf("machine root:      %s\n", machine.root().c_str());
  std::string os = vexa::GetOSName();
  Say("Windows version:   " + os);
  Say("system directory:  " + machine.SystemDirectory());
  vexa::WriteLog("[Demo]machine " + os);

  Heading("The product key");
  plat::HKEY root = vexa::GetDataRootKey(os);
  Say(std::string("registry root:     ") +
      (root == plat::HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER"));
  Say("product key:       SOFTWARE\\QRN\\VEXA");
  std::string registered = vexa::GetInstallPath(os, "INSTALL", false);
  Say("Install Path:      " + (registered.empty() ? std::string("(not set: not installed yet)")
                                                   : registered));
  std::string install = vexa::GetInstallPath(os, "INSTALL", true);
  Say("default path:      " + install);
  if (install.empty()) {
    Say("no default install path for this Windows version");
    return 1;
  }
  char security[vexa::kInstallPathBufferBytes];
  Say("Security Path:     " + std::string(vexa::ReadInstallPath(security, root, "SECURITY")
                                              ? security
                                              : "(not set)"));
  vexa::WriteLog("[Demo]install path " + install);

  Heading("The data folder tree");
  int made = vexa::MakeDirTree(install);
  std::printf("MakeDirTree:       %d\n", made);
  for (const char* sub : {"", "\\SysData", "\\Log", "\\Temp"}) {
    auto host = machine.ResolvePath(install + sub);
    bool is_folder = host.ok() && machine.fs().Stat(*host).ok();
    Say("  " + install + sub + (is_folder ? "  (folder)" : "  (missing)"));
    failures += is_folder ? 0 : 1;
  }
  vexa::WriteLog("[Demo]MakeDirTree " + std::to_string(made));

  Heading("A record file");
  std::string store = install + "\\SysData\\Demo.db";
  {
    vexa::RecordFile file(store, kRecordBytes);
    const char* names[] = {"\xD5\xC5\xC8\xFD", "\xC0\xEE\xCB\xC4", "Wang Wu"};  // GBK names
    for (const char* name : names) {
      char record[kRecordBytes] = {};
      std::strncpy(record, name, kRecordBytes - 1);
      file.Add(record);
    }
    int written = file.WriteFile();
    std::printf("WriteFile:         %d (3 records of %u bytes)\n", written, kRecordBytes);
    Say("  " + store + ": " + HostSize(machine, store));
    Say("  " + store + "~: " + HostSize(machine, store + "~"));
    failures += written == 0 ? 0 : 1;
    vexa::WriteLog("[Demo]WriteFile " + std::to_string(written));
  }
  auto read_all = [&](const char* label) {
    vexa::RecordFile file(store, kRecordBytes);
    int result = file.ReadFile();
    std::printf("%s %d, %d records\n", label, result, file.GetCount());
    for (int i = 0; i < file.GetCount(); ++i) {
      char record[kRecordBytes + 1] = {};
      file.GetAt(i, record);
      Say("  record " + std::to_string(i) + ": " + record);
    }
    vexa::WriteLog(std::string("[Demo]ReadFile ") + std::to_string(result));
    return result;
  };
  failures += read_all("ReadFile:         ") == 0 ? 0 : 1;
  // Damage the main copy: the next reader repairs it from the mirror.
  auto host_store = machine.ResolvePath(store);
  if (host_store.ok()) {
    auto damaged = machine.fs().Open(*host_store, plat::OpenMode::ReadWrite);
    if (damaged.ok() && (*damaged)->Truncate(100).ok() && (*damaged)->Close().ok()) {
      Say("damaged " + store + ": " + HostSize(machine, store));
    }
  }
  failures += read_all("ReadFile (repair):") == 0 ? 0 : 1;
  Say("  " + store + " after repair: " + HostSize(machine, store));

  if (argc == 4) {
    Heading("The identity service's login road");
    failures += RunIdentityRoad(machine, argv[2], argv[3]);
    Heading("What the person at the screen saw and did");
    auto seen = machine.front_end().Transcript();
    if (seen.ok()) {
      for (const plat::FrontEndEvent& event : *seen) {
        Say("  " + event.kind + "  [" + event.caption + "]  " + event.text + "  -> " +
            event.answer);
      }
    }
    Heading("The product key after the first initialisation");
    Say("Install Path:      " + ProductValue(root, "Install Path"));
    // The Global Key feeds the store key, so only its shape is shown.
    Say("Global Key:        " + std::to_string(ProductValue(root, "Global Key").size()) +
        " digits");
  }

  Heading("The log, C:\\WINDOWS\\system32\\VEXALog.txt");
  auto log_path = machine.ResolvePath(vexa::LogFilePath(""));
  auto log = log_path.ok() ? plat::ReadWholeFile(machine.fs(), *log_path)
                           : plat::Result<std::string>(log_path.status());
  if (!log.ok()) {
    std::printf("cannot read the log: %s\n", log.status().ToString().c_str());
    return 1;
  }
  std::string text = *log;
  for (const std::string& line : plat::GbkSplit(text, '\n')) {
    if (!line.empty()) {
      Say("  " + (line.back() == '\r' ? line.substr(0, line.size() - 1) : line));
    }
  }

  std::printf("\n%s\n", failures == 0 ? "demo finished: every step succeeded"
                                      : "demo finished with failures");
  return failures == 0 ? 0 : 1;
}
