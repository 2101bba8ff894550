// CopyFileA through the machine's file-system service: read in blocks into a temporary file
// beside the target, then rename it over the target.
#include "platform/kernel/copy_file.h"

#include <vector>

#include "platform/base/win_error.h"
#include "platform/kernel/last_error.h"
#include "platform/machine/machine.h"
#include "platform/machine/run_right.h"
#include "platform/machine/temporary_file.h"

namespace plat {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

BOOL Fail(WinError code) {
  SetLastError(code);
  return kFalse;
}

BOOL Fail(const Status& status) {
  return Fail(status.code() != kErrorSuccess ? status.code() : kErrorGenFailure);
}

Status CopyContent(File& from, File& to) {
  std::vector<char> block(kBlockBytes);
  std::uint64_t offset = 0;
  for (;;) {
    Result<std::size_t> got = from.ReadAt(offset, block.data(), block.size());
    if (!got.ok()) {
      return got.status();
    }
    if (*got == 0) {
      return Status::Ok();
    }
    PLAT_RETURN_IF_ERROR(to.WriteAt(offset, block.data(), *got));
    offset += *got;
  }
}

}  // namespace

BOOL CopyFileA(const char* existing, const char* new_file, BOOL fail_if_exists) {
  if (existing == nullptr || new_file == nullptr) {
    return Fail(kErrorInvalidParameter);
  }
  Machine& machine = CurrentMachine();
  FileSystem& fs = machine.fs();
  Result<std::string> source = machine.ResolvePath(existing);
  if (!source.ok()) {
    return Fail(source.status());
  }
  Result<std::string> target = machine.ResolvePath(new_file);
  if (!target.ok()) {
    return Fail(target.status());
  }
  Result<EntryInfo> source_info = fs.Stat(*source);
  if (!source_info.ok()) {
    return Fail(source_info.status());
  }
  if (source_info->kind != EntryKind::File) {
    return Fail(kErrorAccessDenied);
  }
  Result<EntryInfo> target_info = fs.Stat(*target);
  if (target_info.ok()) {
    if (fail_if_exists) {
      return Fail(kErrorFileExists);
    }
    if (target_info->kind != EntryKind::File) {
      return Fail(kErrorAccessDenied);
    }
    if (target_info->device == source_info->device && target_info->inode == source_info->inode) {
      return Fail(kErrorSharingViolation);
    }
  }
  Result<std::unique_ptr<File>> from = fs.Open(*source, OpenMode::Read);
  if (!from.ok()) {
    return Fail(from.status());
  }
  // Temporary files of a copier that was killed would otherwise stay beside the target.
  (void)RemoveStaleTemporaryFiles(fs, *target);
  Result<TemporaryFile> temporary = CreateTemporaryBeside(fs, *target);
  if (!temporary.ok()) {
    return Fail(temporary.status());
  }
  Status written = CopyContent(**from, *temporary->file);
  if (written.ok() && source_info->executable) {
    written = fs.SetExecutable(temporary->path, true);
  }
  if (written.ok()) {
    written = CarryRunRight(fs, temporary->path, *target);
  }
  Status replaced = ReplaceWithTemporary(fs, *temporary, written, *target);
  if (!replaced.ok()) {
    return Fail(replaced);
  }
  (void)fs.FlushFolder(HostParentFolder(*target));
  return kTrue;
}

}  // namespace plat
