#include "platform/shell/shell_file_operation.h"

#include <atomic>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {


Status MoveToRecycleBin(Machine& machine, const std::string& host_path) {
  static std::atomic<unsigned> counter{0};
  auto bin = machine.ResolveInside("C:\\RECYCLER", Machine::LinkRule::FollowInside);
  if (!bin.ok()) {
    return bin.status();
  }
  Status made = machine.fs().CreateFolder(*bin);
  if (!made.ok() && !made.Is(kErrorAlreadyExists)) {
    return made;
  }
  std::string name = host_path.substr(host_path.find_last_of('/') + 1);
  for (;;) {
    std::string target = *bin + "/D" + std::to_string(counter.fetch_add(1)) + "-" + name;
    if (machine.fs().Stat(target).ok()) {
      continue;
    }
    return machine.fs().Rename(host_path, target);
  }
}

}  // namespace

int SHFileOperationA(SHFILEOPSTRUCTA* operation) {
  if (operation == nullptr || operation->pFrom == nullptr) {
    return static_cast<int>(kErrorInvalidParameter);
  }
  if (operation->wFunc != FO_DELETE) {
    return static_cast<int>(kErrorNotSupported);
  }
  std::vector<std::string> paths;
  for (const char* p = operation->pFrom; *p != '\0'; p += std::string(p).size() + 1) {
    paths.emplace_back(p);
  }
  if (paths.empty()) {
    return static_cast<int>(kErrorInvalidParameter);
  }
  Machine& machine = CurrentMachine();
  for (const std::string& path : paths) {
    if (GbkFind(path, '*') != std::string::npos || GbkFind(path, '?') != std::string::npos) {
      operation->fAnyOperationsAborted = 1;
      return static_cast<int>(kErrorInvalidName);
    }
    // What a link leads to outside the machine (a host folder) is never the machine's to move.
    auto host = machine.ResolveInside(path, Machine::LinkRule::FollowInside);
    if (!host.ok()) {
      operation->fAnyOperationsAborted = host.status().Is(kErrorAccessDenied) ? 1 : 0;
      return static_cast<int>(host.status().code());
    }
    // A drive root is never deleted whole, whatever the caller built.
    auto c_root = machine.ResolvePath("C:\\");
    if (*host == "/" || (c_root.ok() && *host == *c_root)) {
      operation->fAnyOperationsAborted = 1;
      return static_cast<int>(kErrorAccessDenied);
    }
    if (!machine.fs().Stat(*host).ok()) {
      return static_cast<int>(kErrorFileNotFound);
    }
    Status status = (operation->fFlags & FOF_ALLOWUNDO) != 0 ? MoveToRecycleBin(machine, *host)
                                                             : DeleteTree(machine.fs(), *host);
    if (!status.ok()) {
      operation->fAnyOperationsAborted = 1;
      return static_cast<int>(status.code());
    }
  }
  return 0;
}

}  // namespace plat
