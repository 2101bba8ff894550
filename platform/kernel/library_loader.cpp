// The loader keeps dlopen's own reference counting: a module handle is the dlopen handle, so
// each LoadLibraryA is one dlopen and each FreeLibrary one dlclose, as on Windows.
#include "platform/kernel/library_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "platform/base/win_error.h"
#include "platform/kernel/last_error.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

constexpr DWORD kErrorModNotFound = 126;
constexpr DWORD kErrorProcNotFound = 127;

}  // namespace

HMODULE LoadLibraryA(const char* windows_path) {
  if (windows_path == nullptr || *windows_path == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Machine& machine = CurrentMachine();
  std::string path = windows_path;
  if (GbkFind(path, '\\') == std::string::npos && GbkFind(path, ':') == std::string::npos) {
    path = machine.SystemDirectory() + "\\" + path;
  }
  Result<std::string> host = machine.ResolvePath(path);
  if (!host.ok()) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  void* handle = dlopen(host.value().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* symbol = dlsym(module, name);
  if (symbol == nullptr) {
    SetLastError(kErrorProcNotFound);
    return nullptr;
  }
  FARPROC function = nullptr;
  static_assert(sizeof(function) == sizeof(symbol), "function and data pointers differ");
  std::memcpy(&function, &symbol, sizeof(function));
  return function;
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return kFalse;
  }
  return dlclose(module) == 0 ? kTrue : kFalse;
}

UINT GetSystemDirectoryA(char* buffer, UINT size) {
  const std::string folder = CurrentMachine().SystemDirectory();
  const UINT needed = static_cast<UINT>(folder.size() + 1);
  if (buffer == nullptr || size < needed) {
    return needed;
  }
  std::memcpy(buffer, folder.c_str(), needed);
  return needed - 1;
}

}  // namespace plat
