// The suite's main job, as far as it is built: on a fresh emulated machine, find the Windows
// version, the product key and the install path, make the data folder tree, keep records in a
// record file (and repair it from its mirror), and show the log lines written on the way. Text
// is GBK inside; it is turned into UTF-8 only for the terminal.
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

// Writes the product key's "Install Path" as REG_SZ with its NUL, as the first initialisation
// of the identity service does, so the demo can read it back through the lookup the suite uses.
bool RegisterInstallPath(plat::HKEY root, const std::string& path) {
  plat::HKEY key = nullptr;
  if (plat::RegCreateKeyExA(root, "SOFTWARE\\QRN\\VEXA", 0, nullptr, 0, plat::KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != 0) {
    return false;
  }
  bool ok = plat::RegSetValueExA(key, "Install Path", 0, plat::REG_SZ,
                                 reinterpret_cast<const plat::BYTE*>(path.c_str()),
                                 static_cast<plat::DWORD>(path.size() + 1)) == 0;
  plat::RegCloseKey(key);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexa-demo MACHINE_ROOT   (a folder for a fresh machine)\n");
    return 2;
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
  if (install.empty() || !RegisterInstallPath(root, install)) {
    Say("cannot register the install path");
    return 1;
  }
  char read_back[vexa::kInstallPathBufferBytes];
  bool read_ok = vexa::ReadInstallPath(read_back, root, "INSTALL");
  Say("Install Path now:  " + std::string(read_ok ? read_back : "(unreadable)"));
  char security[vexa::kInstallPathBufferBytes];
  Say("Security Path:     " + std::string(vexa::ReadInstallPath(security, root, "SECURITY")
                                              ? security
                                              : "(not set)"));
  failures += read_ok ? 0 : 1;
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
