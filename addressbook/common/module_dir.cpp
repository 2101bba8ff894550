// The library's folder from the loader's record of the file that holds this very code.
#include "addressbook/common/module_dir.h"

#include <mutex>

#include "platform/base/status.h"
#include "platform/com/module_path.h"
#include "platform/text/gbk.h"

namespace addressbook {
namespace detail {

std::string ModuleDirOf(const void* address) {
  plat::Result<std::string> path = plat::ModuleWindowsPath(address);
  if (!path.ok()) {
    return std::string();
  }
  // A GBK trail byte can be 0x5C, so the last backslash is looked for character by character.
  std::size_t slash = plat::GbkFindLast(path.value(), '\\');
  return slash == std::string::npos ? std::string() : path.value().substr(0, slash + 1);
}

}  // namespace detail

std::string GetModuleDir() {
  static std::mutex mutex;
  static std::string folder;
  std::lock_guard<std::mutex> lock(mutex);
  if (folder.empty()) {
    folder = detail::ModuleDirOf(&folder);  // any address inside this library will do
  }
  return folder;
}

}  // namespace addressbook
