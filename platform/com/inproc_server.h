// In-process servers: ELF libraries named in the registry by their Windows path, loaded with
// dlopen into this process, asked for class objects through DllGetClassObject and released when
// DllCanUnloadNow allows (the file stays mapped: see inproc_server.cpp). Also the registration tool's part: loading a library to call its
// DllRegisterServer or DllUnregisterServer.
#pragma once

#include <string>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/registrar.h"

namespace plat {

// Loads windows_path (once per process; later calls reuse it) and asks its DllGetClassObject.
// A bare file name is looked for in the system directory. Errors: CO_E_DLLNOTFOUND (no such
// file, or not a loadable library), CO_E_ERRORINDLL (no DllGetClassObject), else what the
// library answers. Thread-safe.
HRESULT GetInprocClassObject(const std::string& windows_path, REFCLSID clsid, REFIID iid,
                             void** object);

// What regsvr32 does: loads windows_path, calls DllRegisterServer (Register) or
// DllUnregisterServer (Unregister) on this thread inside its own CoInitialize and returns its
// HRESULT. CO_E_DLLNOTFOUND as above;
// CO_E_ERRORINDLL when the export is missing.
HRESULT RegisterServerLibrary(const std::string& windows_path, RegistrarAction action);

}  // namespace plat
