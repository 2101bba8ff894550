// regsvr32.exe of the emulated machine: registers a COM library by loading it and calling its
// registration export, as the Windows tool does. It is placed in the machine's system folder and
// started from an argument vector: [/u] [/s|-s] LIBRARY (a Windows path; switches in any case,
// "-" or "/"). Exit status: 0 registered, 1 bad arguments, 3 the library cannot be loaded, 4 it
// has no such export, 5 the export failed (its HRESULT on standard error unless silent).
#include <cstdio>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/hresult.h"
#include "platform/kernel/library_loader.h"
#include "platform/text/gbk.h"

namespace {

bool IsSwitch(const std::string& argument, const char* name) {
  return argument.size() >= 2 && (argument[0] == '-' || argument[0] == '/') &&
         plat::GbkEqualsNoCase(argument.substr(1), name);
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool silent = false;
  std::string library;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (IsSwitch(argument, "u")) {
      unregister = true;
    } else if (IsSwitch(argument, "s")) {
      silent = true;
    } else if (library.empty()) {
      library = plat::Utf8ToGbk(argument);
    } else {
      library.clear();
      break;
    }
  }
  if (library.empty()) {
    std::fprintf(stderr, "usage: regsvr32.exe [/u] [/s] LIBRARY\n");
    return 1;
  }
  const char* export_name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  plat::HMODULE module = plat::LoadLibraryA(library.c_str());
  if (module == nullptr) {
    if (!silent) {
      std::fprintf(stderr, "regsvr32: %s cannot be loaded\n", plat::GbkToUtf8(library).c_str());
    }
    return 3;
  }
  using Entry = plat::HRESULT (*)();
  auto entry = reinterpret_cast<Entry>(plat::GetProcAddress(module, export_name));
  if (entry == nullptr) {
    if (!silent) {
      std::fprintf(stderr, "regsvr32: %s has no %s\n", plat::GbkToUtf8(library).c_str(), export_name);
    }
    plat::FreeLibrary(module);
    return 4;
  }
  // COM is initialised for the export, as the Windows tool does: a registration creates
  // objects (the component-categories manager marks a control safe for scripting).
  (void)plat::CoInitialize(nullptr);
  const plat::HRESULT hr = entry();
  plat::CoUninitialize();
  plat::FreeLibrary(module);
  if (plat::FAILED(hr)) {
    if (!silent) {
      std::fprintf(stderr, "regsvr32: %s of %s failed: 0x%08x\n", export_name,
                   plat::GbkToUtf8(library).c_str(), static_cast<unsigned>(hr));
    }
    return 5;
  }
  return 0;
}
