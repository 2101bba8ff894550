#include "platform/machine/run_right.h"

#include "platform/text/gbk.h"

namespace plat {

bool IsProgramFileName(const std::string& name) {
  constexpr char kProgramEnding[] = ".exe";
  constexpr std::size_t kEndingBytes = sizeof(kProgramEnding) - 1;
  return name.size() >= kEndingBytes &&
         GbkAsciiLower(std::string_view(name).substr(name.size() - kEndingBytes)) == kProgramEnding;
}

Status CarryRunRight(FileSystem& fs, const std::string& file, const std::string& target) {
  Result<EntryInfo> replaced = fs.Stat(target);
  const bool runnable = (replaced.ok() && replaced->executable) || IsProgramFileName(target);
  if (!runnable) {
    return Status::Ok();
  }
  Result<EntryInfo> info = fs.Stat(file);
  if (!info.ok()) {
    return info.status();
  }
  return info->executable ? Status::Ok() : fs.SetExecutable(file, true);
}

}  // namespace plat
