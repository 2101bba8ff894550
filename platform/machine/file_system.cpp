#include "platform/machine/file_system.h"

#include "platform/machine/temporary_file.h"

namespace plat {

std::string HostParentFolder(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

Result<std::string> ReadWholeFile(FileSystem& fs, const std::string& path) {
  auto file = fs.Open(path, OpenMode::Read);
  if (!file.ok()) {
    return file.status();
  }
  auto size = (*file)->Size();
  if (!size.ok()) {
    return size.status();
  }
  std::string data(static_cast<std::size_t>(*size), '\0');
  auto got = (*file)->ReadAt(0, data.data(), data.size());
  if (!got.ok()) {
    return got.status();
  }
  data.resize(*got);
  return data;
}

Status WriteFileAtomically(FileSystem& fs, const std::string& path, const void* data,
                           std::size_t n) {
  auto temporary = CreateTemporaryBeside(fs, path);
  if (!temporary.ok()) {
    return temporary.status();
  }
  Status written = temporary->file->WriteAt(0, data, n);
  PLAT_RETURN_IF_ERROR(ReplaceWithTemporary(fs, *temporary, written, path));
  return fs.FlushFolder(HostParentFolder(path));
}

Status DeleteTree(FileSystem& fs, const std::string& path) {
  Status removed = fs.Remove(path);
  if (removed.ok()) {
    return removed;  // a file, or a link (never what it points at)
  }
  auto info = fs.Stat(path);
  if (!info.ok()) {
    return info.status();
  }
  if (info->kind != EntryKind::Folder) {
    return removed;
  }
  auto entries = fs.ListFolder(path);
  if (!entries.ok()) {
    return entries.status();
  }
  Status result;
  for (const FolderEntry& entry : *entries) {
    Status status = DeleteTree(fs, path + "/" + entry.name);
    if (!status.ok() && result.ok()) {
      result = status;
    }
  }
  Status folder = fs.RemoveFolder(path);
  return result.ok() ? folder : result;
}

}  // namespace plat
