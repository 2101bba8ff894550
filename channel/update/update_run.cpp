/*
 * Carries out an update in phases that share the staging folder, the journal jupdate.pending and
 * each entry's installed flag. Run downloads every entry into the staging folder and checks its
 * signature. It unpacks and checks packages, then holds each file to its entry. Only when all
 * succeeded does it call InstallFiles, ScheduleReplaceAtReboot for what could not be renamed, and
 * RegisterFiles. FinishPendingWork replays the journal on a later start unless the success marker
 * is present. PrepareStagingFolder is expected to run before Run.
 */
#include "channel/update/update_run.h"

#include "channel/update/entry_check.h"
#include "channel/update/update_log.h"
#include "channel/update/zip_extractor.h"
#include "platform/inet/url.h"
#include "platform/kernel/machine_program.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/profile_string.h"
#include "platform/kernel/reboot.h"
#include "platform/machine/machine.h"
#include "platform/machine/plain_file_name.h"
#include "platform/machine/run_right.h"
#include "platform/text/gbk.h"
#include "platform/trust/file_trust.h"

namespace vexaclient {
namespace {

constexpr char kUpdateSection[] = "update";

plat::Machine& Machine() { return plat::CurrentMachine(); }

std::string SystemPath(const std::string& name) {
  return Machine().SystemDirectory() + "\\" + name;
}

std::string StagedPath(const std::string& name) { return StagingFolder() + "\\" + name; }

plat::Result<std::string> Host(const std::string& windows_path) {
  return Machine().ResolvePath(windows_path);
}

bool Exists(const std::string& windows_path) {
  auto host = Host(windows_path);
  // Any kind of entry at the path counts, not only a regular file.
  return host.ok() && Machine().fs().Stat(*host).ok();
}

bool EndsWithExe(const std::string& name) {
  // Only a lower-case "exe" selects the /RegServer form; anything else goes through regsvr32.exe.
  return name.size() >= 3 && name.compare(name.size() - 3, 3, "exe") == 0;
}

// The journal's names, one a line.
std::vector<std::string> ReadJournal() {
  std::vector<std::string> names;
  auto host = Host(PendingJournalPath());
  if (!host.ok()) {
    return names;
  }
  auto text = plat::ReadWholeFile(Machine().fs(), *host);
  if (!text.ok()) {
    return names;
  }
  // A line that fails IsPlainFileName is dropped, so the journal names only what the manifest's
  // own name check would accept.
  for (const std::string& line : plat::GbkSplit(*text, '\n')) {
    if (plat::IsPlainFileName(line)) {
      names.push_back(line);
    }
  }
  return names;
}

plat::Status WriteJournal(const std::vector<std::string>& names) {
  auto host = Host(PendingJournalPath());
  if (!host.ok()) {
    return host.status();
  }
  // An empty list removes the file, and a file already gone counts as success, so "no journal" and
  // "empty journal" are one state.
  if (names.empty()) {
    plat::Status removed = Machine().fs().Remove(*host);
    return removed.ok() || removed.Is(plat::kErrorFileNotFound) ? plat::Status::Ok() : removed;
  }
  std::string text;
  for (const std::string& name : names) {
    text += name + "\n";
  }
  // Written atomically, so a kill leaves either the old journal or the new one whole.
  return plat::WriteFileAtomically(Machine().fs(), *host, text.data(), text.size());
}

void Register(const std::string& name, long timeout_ms) {
  const std::string target = SystemPath(name);
  plat::Result<int> code =
      EndsWithExe(name)
          ? plat::RunMachineProgram(target, {"/RegServer"}, timeout_ms)
          : plat::RunMachineProgram(SystemPath("regsvr32.exe"), {target, "-s"}, timeout_ms);
  if (!code.ok()) {
    WriteLog(target + " can not be registered: " + code.status().ToString());
  } else if (*code != 0) {
    WriteLog(target + " can not be registered: exit status " + std::to_string(*code));
  }
}

// Registers each journal name in turn, taking it off the journal once it ran.
void RegisterJournal(std::vector<std::string> names, long timeout_ms) {
  // The journal is rewritten after each name, so a kill repeats at most the registration in
  // progress; a name whose file is missing is still taken off.
  while (!names.empty()) {
    if (Exists(SystemPath(names.front()))) {
      Register(names.front(), timeout_ms);
    }
    names.erase(names.begin());
    (void)WriteJournal(names);
  }
}

// After its trust check, the staged file of item (at staged, a host path) must be the file and
// version its entry names; one that is not is removed.
plat::Status HoldToEntry(const CUpdateItem& item, const std::string& staged) {
  // CheckAgainstEntry is given the Windows paths of the staged file and its target; staged is the
  // host path of the same staged file, removed on failure.
  plat::Status held = CheckAgainstEntry(item, StagedPath(item.name), SystemPath(item.name));
  if (!held.ok()) {
    (void)Machine().fs().Remove(staged);
  }
  return held;
}

}  // namespace

UpdateSettings UpdateSettings::FromMachine() {
  UpdateSettings settings;
  const plat::MachineSettings& ini = Machine().settings();
  const std::string unpacked = ini.Get(kUpdateSection, "max_unpacked_bytes");
  // Digits only and at most 18 of them, so stoull cannot overflow; "2097152" gives 2 MiB, while an
  // empty text or "2M" keeps the default.
  if (!unpacked.empty() && unpacked.find_first_not_of("0123456789") == std::string::npos &&
      unpacked.size() < 19) {
    settings.max_unpacked_bytes = std::stoull(unpacked);
  }
  settings.registration_timeout_ms =
      ini.GetInt(kUpdateSection, "registration_timeout_ms", settings.registration_timeout_ms);
  return settings;
}

std::string StagingFolder() { return SystemPath("jupdate"); }
std::string SuccessMarkerPath() { return StagedPath("success.txt"); }
std::string PendingJournalPath() { return SystemPath("jupdate.pending"); }

void FinishPendingWork(const UpdateSettings& settings) {
  // While the marker exists, reboot renames are pending and the targets are still old files, so
  // nothing is registered.
  if (Exists(SuccessMarkerPath())) {
    return;
  }
  RegisterJournal(ReadJournal(), settings.registration_timeout_ms);
}

UpdateRun::UpdateRun(CUpdateList& list, const UpdateSettings& settings)
    : m_list(list), m_settings(settings) {}

plat::Status UpdateRun::PrepareStagingFolder() {
  auto host = Host(StagingFolder());
  if (!host.ok()) {
    return host.status();
  }
  // A staging folder that is already missing is fine; any other deletion error stops before the
  // folder is created.
  plat::Status deleted = plat::DeleteTree(Machine().fs(), *host);
  if (!deleted.ok() && !deleted.Is(plat::kErrorFileNotFound) && !deleted.Is(plat::kErrorPathNotFound)) {
    return deleted;
  }
  return Machine().fs().CreateFolder(*host);
}

plat::Status UpdateRun::DownloadEntry(const CUpdateItem& item, DownloadProgress* progress) {
  const std::string download_name = item.DownloadName();
  auto url = plat::ParseUrl(item.url + download_name, plat::MissingScheme::Https);
  if (!url.ok() || !url->secure) {
    return plat::Status::Error(plat::kErrorInvalidParameter, "the address of " + item.name);
  }
  auto staged = Host(StagedPath(download_name));
  if (!staged.ok()) {
    return staged.status();
  }
  std::string error;
  // A package is deleted after unpacking, so only plain files, which are renamed into place, are
  // flushed to disk.
  if (HttpDownloadToFile(url->host.c_str(), std::to_string(url->port).c_str(), url->object.c_str(),
                         *staged,
                         item.IsZipped() ? DownloadDurability::NoFlush : DownloadDurability::Flush,
                         progress, &error) != 0) {
    return plat::Status::Error(plat::kErrorReadFault, "download " + download_name + ": " + error);
  }
  plat::Machine& machine = Machine();
  machine.clock().SleepUntil(machine.clock().MonotonicMicros() +
                             std::int64_t{m_settings.pause_after_download_ms} * 1000);
  // Every published file is signed: what is run, loaded or registered must come from a trusted
  // publisher, and a package is checked before its archive is even opened.
  auto package = plat::VerifyFileTrust(*staged);
  if (!package.ok()) {
    (void)machine.fs().Remove(*staged);
    return package.status();
  }
  if (!item.IsZipped()) {
    return HoldToEntry(item, *staged);
  }
  auto target = Host(StagedPath(item.name));
  if (!target.ok()) {
    return target.status();
  }
  // The package's content bytes and the unpacked limit bound the extraction; the package is
  // removed whether or not it succeeded.
  plat::Status unpacked = CZipExtractor::Extract(*target, *staged, package->content_bytes,
                                                 m_settings.max_unpacked_bytes);
  (void)machine.fs().Remove(*staged);
  if (!unpacked.ok()) {
    return unpacked;
  }
  // The unpacked file is checked on its own, because a signed package can hold an unsigned file.
  auto content = plat::VerifyFileTrust(*target);
  if (!content.ok()) {
    (void)machine.fs().Remove(*target);
    return content.status();
  }
  return HoldToEntry(item, *target);
}

UpdateRunResult UpdateRun::Run(const UpdateRunView& view) {
  UpdateRunResult result;
  // The total is summed before any download so the bar has a fixed denominator; an entry with an
  // unreadable size adds 0.
  double total = 0;
  for (const CUpdateItem& item : m_list.items()) {
    total += item.SizeKilobytes();
  }
  double done = 0;
  for (const CUpdateItem& item : m_list.items()) {
    if (view.set_status) {
      view.set_status("正在下载更新文件" + item.name);
    }
    DownloadProgress progress;
    progress.done_kilobytes = static_cast<float>(done);
    progress.total_kilobytes = static_cast<float>(total);
    progress.bar = view.bar;
    plat::Status status = DownloadEntry(item, &progress);
    // The first failure ends the run with downloaded false and the entry's name. The system
    // directory has not been touched yet.
    if (!status.ok()) {
      WriteLog(status.ToString());
      result.failed_name = item.name;
      return result;
    }
    done += item.SizeKilobytes();
  }
  result.downloaded = true;
  // When a rename failed, the reboot renames are scheduled (their status is ignored), and
  // RegisterFiles still registers whatever is in place.
  if (!InstallFiles()) {
    (void)ScheduleReplaceAtReboot();
  }
  RegisterFiles();
  return result;
}

bool UpdateRun::InstallFiles() {
  plat::Machine& machine = Machine();
  // The registrations to come are noted before the first target changes.
  std::vector<std::string> to_register = ReadJournal();
  for (const CUpdateItem& item : m_list.items()) {
    if (item.IsRegistered()) {
      to_register.push_back(item.name);
    }
  }
  plat::Status journal = WriteJournal(to_register);
  if (!journal.ok()) {
    WriteLog(PendingJournalPath() + " can not be written: " + journal.ToString());
  }
  int failures = 0;
  for (CUpdateItem& item : m_list.items()) {
    const std::string source = StagedPath(item.name);
    const std::string target = SystemPath(item.name);
    auto from = Host(source);
    auto to = Host(target);
    // The first path that fails to resolve supplies the error; otherwise CarryRunRight runs before
    // the rename that replaces the target.
    plat::Status moved = !from.ok() ? from.status() : to.status();
    if (moved.ok()) {
      moved = plat::CarryRunRight(machine.fs(), *from, *to);
    }
    if (moved.ok()) {
      moved = machine.fs().Rename(*from, *to);
    }
    if (!moved.ok()) {
      WriteLog(source + " can not be moved");
      ++failures;
      continue;
    }
    // This flag decides what RegisterFiles registers now and what ScheduleReplaceAtReboot leaves
    // for the reboot.
    item.installed = "1";
  }
  // Flushes the system folder so the completed renames persist; its result is ignored.
  auto system = Host(machine.SystemDirectory());
  if (system.ok()) {
    (void)machine.fs().FlushFolder(*system);
  }
  // On failure the staging folder is kept, since its files are the sources of the reboot renames.
  if (failures > 0) {
    m_list.set_reboot_needed();
    return false;
  }
  auto staging = Host(StagingFolder());
  if (staging.ok()) {
    (void)plat::DeleteTree(machine.fs(), *staging);
  }
  return true;
}

void UpdateRun::RegisterFiles() {
  // Only files in place are registered now; the others stay in the journal for the run after
  // the reboot that puts them in place.
  std::vector<std::string> now;
  std::vector<std::string> later;
  for (const std::string& name : ReadJournal()) {
    bool installed = true;
    for (const CUpdateItem& item : m_list.items()) {
      // A journal name that matches no entry of this list, such as one from an earlier run, counts
      // as installed.
      if (plat::GbkEqualsNoCase(item.name, name) && item.installed != "1") {
        installed = false;
      }
    }
    (installed ? now : later).push_back(name);
  }
  // Putting now first means the journal's front always matches now's front, so both are erased in
  // step below.
  std::vector<std::string> journal = now;
  journal.insert(journal.end(), later.begin(), later.end());
  (void)WriteJournal(journal);
  while (!now.empty()) {
    if (Exists(SystemPath(now.front()))) {
      Register(now.front(), m_settings.registration_timeout_ms);
    }
    now.erase(now.begin());
    journal.erase(journal.begin());
    (void)WriteJournal(journal);
  }
}

namespace {

// A rename at the next start of the system: the NT family keeps it through MoveFileEx, the
// Windows 9x family finds it in the [rename] section of wininit.ini ("NUL" deletes).
plat::Status ReplaceAtReboot(plat::Machine& machine, const std::string& from, const std::string& to) {
  if (machine.windows_version().platform == plat::WindowsVersion::kWindowsNT) {
    return plat::RecordPendingRename(machine, plat::PendingRename{from, to});
  }
  const std::string wininit = machine.WindowsDirectory() + "\\wininit.ini";
  // The key is the target and the value the source; a zero return means failure, and GetLastError
  // supplies the cause.
  if (!plat::WritePrivateProfileStringA("rename", to.empty() ? "NUL" : to.c_str(), from.c_str(),
                                        wininit.c_str())) {
    return plat::Status::Error(plat::GetLastError(), "write " + wininit);
  }
  return plat::Status::Ok();
}

}  // namespace

plat::Status UpdateRun::ScheduleReplaceAtReboot() {
  plat::Machine& machine = Machine();
  for (const CUpdateItem& item : m_list.items()) {
    if (item.installed == "1") {
      continue;
    }
    // The first failure returns before the marker's deletion is queued and before the marker is
    // written.
    PLAT_RETURN_IF_ERROR(ReplaceAtReboot(machine, StagedPath(item.name), SystemPath(item.name)));
  }
  PLAT_RETURN_IF_ERROR(ReplaceAtReboot(machine, SuccessMarkerPath(), ""));
  auto marker = Host(SuccessMarkerPath());
  if (!marker.ok()) {
    return marker.status();
  }
  // The marker is empty; only its existence is checked, by FinishPendingWork.
  return plat::WriteFileAtomically(machine.fs(), *marker, "", 0);
}

}  // namespace vexaclient
