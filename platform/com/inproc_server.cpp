// The process's cache of loaded in-process servers. The loader's own reference counting would
// let a library be loaded twice under one handle; the cache keeps one entry per file so that
// CoFreeUnusedLibraries asks each library once.
#include "platform/com/inproc_server.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/com/activation.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

struct LoadedLibrary {
  void* handle = nullptr;
  DllGetClassObjectFunction get_class_object = nullptr;
  DllCanUnloadNowFunction can_unload_now = nullptr;
};

struct LibraryCache {
  std::recursive_mutex mutex;
  std::map<std::string, LoadedLibrary> by_host_path;
};

LibraryCache& Cache() {
  static LibraryCache* cache = new LibraryCache;  // never destroyed: libraries stay until exit
  return *cache;
}

// The host file of a registered library path; "" when it does not resolve.
std::string HostPathOf(const std::string& windows_path) {
  Machine& machine = CurrentMachine();
  std::string path = machine.ExpandEnvironmentStrings(windows_path);
  if (GbkFind(path, '\\') == std::string::npos && GbkFind(path, ':') == std::string::npos) {
    path = machine.SystemDirectory() + "\\" + path;
  }
  Result<std::string> host = machine.ResolvePath(path);
  return host.ok() ? host.value() : std::string();
}

void* Open(const std::string& host_path) {
  if (host_path.empty()) {
    return nullptr;
  }
  // DllCanUnloadNow counts only a library's COM objects and server locks, yet the layer's
  // process-wide tables can still hold things whose code lives in the library: windows and
  // dialogs it made, handle-table entries of its own kinds, message-queue hooks and timers. Unmapping
  // the library would leave those pointing at nothing. So a library stays mapped once loaded,
  // and "unloading" drops it from the cache: a later activation finds it initialised as it was.
  return dlopen(host_path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

template <typename Function>
Function Lookup(void* handle, const char* name) {
  return reinterpret_cast<Function>(dlsym(handle, name));
}

}  // namespace

HRESULT GetInprocClassObject(const std::string& windows_path, REFCLSID clsid, REFIID iid,
                             void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  std::string host_path = HostPathOf(windows_path);
  LibraryCache& cache = Cache();
  std::lock_guard<std::recursive_mutex> lock(cache.mutex);
  auto found = cache.by_host_path.find(host_path);
  if (found == cache.by_host_path.end()) {
    void* handle = Open(host_path);
    if (handle == nullptr) {
      return CO_E_DLLNOTFOUND;
    }
    LoadedLibrary library;
    library.handle = handle;
    library.get_class_object = Lookup<DllGetClassObjectFunction>(handle, "DllGetClassObject");
    library.can_unload_now = Lookup<DllCanUnloadNowFunction>(handle, "DllCanUnloadNow");
    if (library.get_class_object == nullptr) {
      dlclose(handle);
      return CO_E_ERRORINDLL;
    }
    found = cache.by_host_path.emplace(host_path, library).first;
  }
  return found->second.get_class_object(clsid, iid, object);
}

void CoFreeUnusedLibraries() {
  LibraryCache& cache = Cache();
  std::lock_guard<std::recursive_mutex> lock(cache.mutex);
  for (auto it = cache.by_host_path.begin(); it != cache.by_host_path.end();) {
    const LoadedLibrary& library = it->second;
    if (library.can_unload_now != nullptr && library.can_unload_now() == S_OK) {
      dlclose(library.handle);
      it = cache.by_host_path.erase(it);
    } else {
      ++it;
    }
  }
}

int LoadedLibraryCount() {
  LibraryCache& cache = Cache();
  std::lock_guard<std::recursive_mutex> lock(cache.mutex);
  return static_cast<int>(cache.by_host_path.size());
}

HRESULT RegisterServerLibrary(const std::string& windows_path, RegistrarAction action) {
  void* handle = Open(HostPathOf(windows_path));
  if (handle == nullptr) {
    return CO_E_DLLNOTFOUND;
  }
  const char* name =
      action == RegistrarAction::Register ? "DllRegisterServer" : "DllUnregisterServer";
  auto function = Lookup<DllRegisterServerFunction>(handle, name);
  // regsvr32 initialises COM on its thread before it calls the export: a library's
  // registration may create objects (the component-categories manager).
  CoInitialize(nullptr);
  HRESULT hr = function == nullptr ? CO_E_ERRORINDLL : function();
  CoUninitialize();
  dlclose(handle);
  return hr;
}

}  // namespace plat
