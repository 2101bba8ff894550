// The control library's COM module.
#include "control_module/com_module.h"

#include "platform/com/module_path.h"

namespace control_module {

using namespace plat;  // NOLINT: the Windows names

namespace {
// Named error code returned, wrapped as an HRESULT, when no registrar script has the requested id.
constexpr WinError kErrorResourceNameNotFound = 1814;
}  // namespace

// A function-local static, so the process holds one module, built on first use.
ComModule& Module() {
  static ComModule module;
  return module;
}

// Only the pointers are stored, so the caller must keep the map, scripts and type library alive
// until Term. object_map must not be null, because it is walked at once to call each entry's
// object_main(true).
void ComModule::Init(const std::vector<ObjectMapEntry>* object_map, const void* instance,
                     const std::vector<ScriptResource>* scripts,
                     const TypeLibraryDescription* type_library) {
  m_object_map = object_map;
  m_instance = instance;
  m_scripts = scripts;
  m_type_library = type_library;
  for (const ObjectMapEntry& entry : *m_object_map) {
    if (entry.object_main != nullptr) {
      entry.object_main(true);
    }
  }
}

void ComModule::Term() {
  if (m_object_map != nullptr) {
    for (const ObjectMapEntry& entry : *m_object_map) {
      if (entry.object_main != nullptr) {
        entry.object_main(false);
      }
    }
  }
  // Clearing the map makes later class-object and registration calls return E_UNEXPECTED, and
  // makes a second Term do nothing.
  m_object_map = nullptr;
}

// *object is cleared before any lookup so that every failure leaves the caller a null pointer. The
// first entry whose CLSID matches builds a factory that shares m_lock.
HRESULT ComModule::GetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  if (m_object_map == nullptr) {
    return E_UNEXPECTED;
  }
  for (const ObjectMapEntry& entry : *m_object_map) {
    if (*entry.clsid == clsid) {
      return CreateClassFactory(entry.creator, &m_lock, iid, object);
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComModule::RegisterServer(bool register_type_library) {
  if (m_object_map == nullptr) {
    return E_UNEXPECTED;
  }
  // Stops at the first failing entry; entries already registered stay registered. The type library
  // is registered only on request, only when one was given, and only if the module path resolves.
  for (const ObjectMapEntry& entry : *m_object_map) {
    HRESULT hr = entry.update_registry(kTrue);
    if (FAILED(hr)) {
      return hr;
    }
  }
  if (register_type_library && m_type_library != nullptr) {
    std::string path = ModulePath();
    if (path.empty()) {
      return E_FAIL;
    }
    return RegisterTypeLibrary(*m_type_library, path);
  }
  return S_OK;
}

HRESULT ComModule::UnregisterServer(bool unregister_type_library) {
  if (m_object_map == nullptr) {
    return E_UNEXPECTED;
  }
  for (const ObjectMapEntry& entry : *m_object_map) {
    HRESULT hr = entry.update_registry(kFalse);
    if (FAILED(hr)) {
      return hr;
    }
  }
  if (unregister_type_library && m_type_library != nullptr) {
    return UnRegisterTypeLibrary(*m_type_library);
  }
  return S_OK;
}

HRESULT ComModule::UpdateRegistryFromResource(int resource_id, BOOL do_register) {
  const char* script = nullptr;
  if (m_scripts != nullptr) {
    for (const ScriptResource& resource : *m_scripts) {
      if (resource.id == resource_id) {
        script = resource.text;
      }
    }
  }
  if (script == nullptr) {
    return HRESULT_FROM_WIN32(kErrorResourceNameNotFound);
  }
  std::string path = ModulePath();
  if (path.empty()) {
    return E_FAIL;
  }
  // "MODULE" in the script is replaced with this module's path before the script runs.
  return RunRegistrarScript(script,
                            do_register != kFalse ? RegistrarAction::Register
                                                  : RegistrarAction::Unregister,
                            RegistrarReplacements{{"MODULE", path}});
}

// Empty when Init gave no instance or the path lookup fails; both callers turn that into E_FAIL.
std::string ComModule::ModulePath() const {
  if (m_instance == nullptr) {
    return std::string();
  }
  Result<std::string> path = ModuleWindowsPath(m_instance);
  return path.ok() ? path.value() : std::string();
}

}  // namespace control_module
