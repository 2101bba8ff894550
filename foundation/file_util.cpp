#include "foundation/file_util.h"

#include "platform/machine/machine.h"

namespace vexa {

bool PathExists(const char* path, char mode) {
  if (path == nullptr) {
    return false;
  }
  plat::Machine& machine = plat::CurrentMachine();
  auto host_path = machine.ResolvePath(path);
  if (!host_path.ok()) {
    return false;
  }
  auto info = machine.fs().Stat(*host_path);
  if (!info.ok()) {
    return false;
  }
  return mode != 'F' || info->kind != plat::EntryKind::Folder;
}

long GetFileLength(plat::File& file) {
  auto size = file.Size();
  if (!size.ok()) {
    return -1;
  }
  return static_cast<long>(*size);
}

}  // namespace vexa
