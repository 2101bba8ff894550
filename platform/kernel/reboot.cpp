#include "platform/kernel/reboot.h"

#include "platform/machine/run_right.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

std::string PendingFile(Machine& machine) { return machine.RunFolder() + "/pending-renames"; }
std::string RebootFile(Machine& machine) { return machine.RunFolder() + "/reboot-requested"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : GbkSplit(text, '\n')) {
    std::string trimmed = line;
    if (!trimmed.empty() && trimmed.back() == '\r') {
      trimmed.pop_back();
    }
    if (!trimmed.empty()) {
      lines.push_back(trimmed);
    }
  }
  return lines;
}

// The [rename] section of C:\WINDOWS\wininit.ini: "destination=source", "NUL=source" deletes.
Result<std::vector<PendingRename>> WininitRenames(Machine& machine, std::string* host_path) {
  std::vector<PendingRename> renames;
  auto path = machine.ResolvePath(machine.WindowsDirectory() + "\\wininit.ini");
  if (!path.ok()) {
    return path.status();
  }
  *host_path = *path;
  if (!machine.fs().Stat(*path).ok()) {
    return renames;
  }
  auto text = ReadWholeFile(machine.fs(), *path);
  if (!text.ok()) {
    return text.status();
  }
  bool in_rename = false;
  for (const std::string& raw : Lines(*text)) {
    std::string line = GbkTrim(raw);
    if (line.empty() || line[0] == ';') {
      continue;
    }
    if (line[0] == '[') {
      in_rename = GbkEqualsNoCase(line, "[rename]");
      continue;
    }
    std::size_t eq = GbkFind(line, '=');
    if (!in_rename || eq == std::string::npos) {
      continue;
    }
    std::string to = GbkTrim(line.substr(0, eq));
    std::string from = GbkTrim(line.substr(eq + 1));
    renames.push_back(PendingRename{from, GbkEqualsNoCase(to, "NUL") ? std::string() : to});
  }
  return renames;
}


}  // namespace

Status RecordPendingRename(Machine& machine, const PendingRename& rename) {
  if (rename.from.empty() || GbkFind(rename.from, '\t') != std::string::npos ||
      GbkFind(rename.to, '\t') != std::string::npos) {
    return Status::Error(kErrorInvalidParameter, "record pending rename");
  }
  std::string line = GbkToUtf8(rename.from) + "\t" + GbkToUtf8(rename.to) + "\n";
  auto file = machine.fs().Open(PendingFile(machine), OpenMode::Append);
  if (!file.ok()) {
    return file.status();
  }
  PLAT_RETURN_IF_ERROR((*file)->Append(line.data(), line.size()));
  PLAT_RETURN_IF_ERROR((*file)->Flush());
  return (*file)->Close();
}

Result<std::vector<PendingRename>> ListPendingRenames(Machine& machine) {
  std::vector<PendingRename> renames;
  if (machine.fs().Stat(PendingFile(machine)).ok()) {
    auto text = ReadWholeFile(machine.fs(), PendingFile(machine));
    if (!text.ok()) {
      return text.status();
    }
    for (const std::string& line : Lines(*text)) {
      std::size_t tab = line.find('\t');
      if (tab == std::string::npos) {
        continue;
      }
      renames.push_back(
          PendingRename{Utf8ToGbk(line.substr(0, tab)), Utf8ToGbk(line.substr(tab + 1))});
    }
  }
  std::string wininit;
  auto more = WininitRenames(machine, &wininit);
  if (!more.ok()) {
    return more.status();
  }
  renames.insert(renames.end(), more->begin(), more->end());
  return renames;
}

Status RecordRebootRequest(Machine& machine, const std::string& reason) {
  std::string text = GbkToUtf8(reason) + "\n";
  return WriteFileAtomically(machine.fs(), RebootFile(machine), text.data(), text.size());
}

bool IsRebootRequested(Machine& machine) { return machine.fs().Stat(RebootFile(machine)).ok(); }

Status Reboot(Machine& machine, std::vector<std::string>* outcome) {
  auto renames = ListPendingRenames(machine);
  if (!renames.ok()) {
    return renames.status();
  }
  Status first_failure;
  auto note = [&](const std::string& line, const Status& status) {
    if (outcome != nullptr) {
      outcome->push_back(line + (status.ok() ? "" : ": " + status.ToString()));
    }
    if (!status.ok() && first_failure.ok()) {
      first_failure = status;
    }
  };
  for (const PendingRename& rename : *renames) {
    auto from = machine.ResolvePath(rename.from);
    Status status = from.status();
    std::string what;
    if (rename.to.empty()) {
      what = "delete " + GbkToUtf8(rename.from);
      if (status.ok()) {
        status = DeleteTree(machine.fs(), *from);
      }
    } else {
      what = "rename " + GbkToUtf8(rename.from) + " -> " + GbkToUtf8(rename.to);
      auto to = machine.ResolvePath(rename.to);
      if (status.ok()) {
        status = to.status();
      }
      if (status.ok()) {
        status = CarryRunRight(machine.fs(), *from, *to);
      }
      if (status.ok()) {
        status = machine.fs().Rename(*from, *to);
      }
    }
    note(what, status);
  }
  std::string wininit;
  auto ignored = WininitRenames(machine, &wininit);
  (void)ignored;
  for (const std::string& path : {PendingFile(machine), RebootFile(machine), wininit}) {
    if (!path.empty() && machine.fs().Stat(path).ok()) {
      Status removed = machine.fs().Remove(path);
      if (!removed.ok()) {
        note("clear " + path, removed);
      }
    }
  }
  return first_failure;
}

}  // namespace plat
