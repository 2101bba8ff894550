// Temporary names carry the writer's pid, so a sweep can tell a killed writer's file from one a
// live writer is still filling.
#include "platform/machine/temporary_file.h"

#include <unistd.h>

#include <atomic>
#include <cctype>

namespace plat {
namespace {

constexpr char kTemporaryMark[] = ".tmp";
constexpr int kNameAttempts = 16;

std::string BaseName(const std::string& path) {
  const std::string::size_type slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool AllDigits(const std::string& text) {
  if (text.empty()) {
    return false;
  }
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

// The pid in "<base>.tmp<pid>-<n>", or an empty text when name has another shape.
std::string WriterPid(const std::string& name, const std::string& base) {
  const std::string prefix = base + kTemporaryMark;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
    return std::string();
  }
  const std::string rest = name.substr(prefix.size());
  const std::string::size_type dash = rest.find('-');
  if (dash == std::string::npos) {
    return std::string();
  }
  const std::string pid = rest.substr(0, dash);
  if (!AllDigits(pid) || !AllDigits(rest.substr(dash + 1)) || pid.size() > 10) {
    return std::string();
  }
  return pid;
}

}  // namespace

Result<TemporaryFile> CreateTemporaryBeside(FileSystem& fs, const std::string& target) {
  static std::atomic<unsigned> counter{0};
  Status last;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    TemporaryFile made;
    made.path = target + kTemporaryMark + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1));
    auto opened = fs.Open(made.path, OpenMode::CreateNew);
    if (opened.ok()) {
      made.file = std::move(*opened);
      return made;
    }
    if (!opened.status().Is(kErrorFileExists)) {
      return opened.status();
    }
    last = opened.status();
  }
  return last;
}

Status ReplaceWithTemporary(FileSystem& fs, TemporaryFile& temporary, Status written,
                            const std::string& target) {
  Status status = written;
  if (status.ok()) {
    status = temporary.file->Flush();
  }
  Status closed = temporary.file->Close();
  if (status.ok()) {
    status = closed;
  }
  if (status.ok()) {
    status = fs.Rename(temporary.path, target);
  }
  if (!status.ok()) {
    (void)fs.Remove(temporary.path);
  }
  return status;
}

Status RemoveStaleTemporaryFiles(FileSystem& fs, const std::string& target) {
  const std::string folder = HostParentFolder(target);
  const std::string base = BaseName(target);
  auto entries = fs.ListFolder(folder);
  if (!entries.ok()) {
    return entries.status();
  }
  const std::string own_pid = std::to_string(::getpid());
  // Without /proc every pid would look ended: then nothing is taken.
  if (!fs.Stat("/proc/" + own_pid).ok()) {
    return Status::Ok();
  }
  Status result;
  for (const FolderEntry& entry : *entries) {
    const std::string pid = WriterPid(entry.name, base);
    if (pid.empty() || pid == own_pid || entry.kind != EntryKind::File) {
      continue;
    }
    // A pid that /proc does not list has no process: its writer was killed before its rename.
    auto process = fs.Stat("/proc/" + pid);
    if (process.ok() || !process.status().Is(kErrorFileNotFound)) {
      continue;
    }
    Status removed = fs.Remove(folder + "/" + entry.name);
    if (!removed.ok() && !removed.Is(kErrorFileNotFound) && result.ok()) {
      result = removed;
    }
  }
  return result;
}

}  // namespace plat
