// The machine tool: makes an emulated machine (with the system programs the suite calls), shows
// what it holds, and "reboots" it (carries out the renames and deletions that programs left for
// the next start).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/kernel/reboot.h"
#include "platform/text/gbk.h"

namespace {

const char kUsage[] =
    "usage: vexa-machine create|show|reboot [ROOT]\n"
    "  ROOT defaults to $VEXA_MACHINE, else $XDG_DATA_HOME/vexa/machine\n";

const char* PlatformName(int platform) {
  switch (platform) {
    case plat::WindowsVersion::kWin32s: return "Win32s";
    case plat::WindowsVersion::kWindows9x: return "Windows 9x";
    default: return "Windows NT";
  }
}

int Show(plat::Machine& machine) {
  plat::WindowsVersion v = machine.windows_version();
  std::printf("machine root:     %s\n", machine.root().c_str());
  if (v.available) {
    std::printf("windows version:  %s %d.%d (build %d)\n", PlatformName(v.platform), v.major,
                v.minor, v.build);
  } else {
    std::printf("windows version:  (the version call fails)\n");
  }
  std::printf("user:             %s%s\n", machine.user_name().c_str(),
              machine.user_is_admin() ? " (administrator)" : "");
  std::printf("system directory: %s\n", plat::GbkToUtf8(machine.SystemDirectory()).c_str());
  std::printf("user profile:     %s\n", plat::GbkToUtf8(machine.UserProfile()).c_str());
  auto renames = plat::ListPendingRenames(machine);
  if (!renames.ok()) {
    std::fprintf(stderr, "pending renames: %s\n", renames.status().ToString().c_str());
    return 1;
  }
  std::printf("pending renames:  %zu\n", renames->size());
  for (const plat::PendingRename& r : *renames) {
    if (r.to.empty()) {
      std::printf("  delete %s\n", plat::GbkToUtf8(r.from).c_str());
    } else {
      std::printf("  %s -> %s\n", plat::GbkToUtf8(r.from).c_str(), plat::GbkToUtf8(r.to).c_str());
    }
  }
  std::printf("reboot requested: %s\n", plat::IsRebootRequested(machine) ? "yes" : "no");
  return 0;
}

// The programs Windows itself brings that the suite calls: regsvr32.exe, which the channel
// control's updater registers downloaded libraries with. A program already there is kept.
bool PlaceSystemPrograms(plat::Machine& machine) {
  auto target = machine.ResolvePath(machine.SystemDirectory() + "\\regsvr32.exe");
  if (!target.ok()) {
    std::fprintf(stderr, "vexa-machine: %s\n", target.status().ToString().c_str());
    return false;
  }
  std::error_code error;
  if (std::filesystem::symlink_status(*target, error).type() != std::filesystem::file_type::not_found) {
    return true;
  }
  std::filesystem::create_symlink(REGSVR32_FILE, *target, error);
  if (error) {
    std::fprintf(stderr, "vexa-machine: place regsvr32.exe: %s\n", error.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string command = argv[1];
  std::string root = argc == 3 ? argv[2] : plat::Machine::DefaultRoot();
  if (command != "create" && command != "show" && command != "reboot") {
    std::fputs(kUsage, stderr);
    return 2;
  }
  auto machine = plat::Machine::Open(root);
  if (!machine.ok()) {
    std::fprintf(stderr, "vexa-machine: %s\n", machine.status().ToString().c_str());
    return 1;
  }
  if (command == "create") {
    if (!PlaceSystemPrograms(**machine)) {
      return 1;
    }
    std::printf("machine ready at %s\n", root.c_str());
    return Show(**machine);
  }
  if (command == "show") {
    return Show(**machine);
  }
  std::vector<std::string> outcome;
  plat::Status status = plat::Reboot(**machine, &outcome);
  for (const std::string& line : outcome) {
    std::printf("%s\n", line.c_str());
  }
  std::printf("rebooted: %zu pending operation(s) carried out%s\n", outcome.size(),
              status.ok() ? "" : ", with failures");
  return status.ok() ? 0 : 1;
}
