// The COM module of a control library: its object map, lock count, class-object lookup and
// registration of every class from its registry script and of the library's type library.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/registrar.h"
#include "platform/com/type_library.h"
#include "platform/com/unknown.h"

namespace control_module {

using plat::BOOL;
using plat::CLSID;
using plat::HRESULT;
using plat::IID;

// One class of the library. update_registry registers (TRUE) or unregisters (FALSE) the class,
// normally by UpdateRegistryFromResource with its script; creator makes an object (counting in
// the module's lock); object_main is the class-initialisation hook, called with true at
// InitInstance and false at ExitInstance.
struct ObjectMapEntry {
  const CLSID* clsid;
  HRESULT (*update_registry)(BOOL do_register);
  plat::CreatorFunction creator;
  void (*object_main)(bool starting);
};

// A registry script held by the library, by its resource number (103, 104).
struct ScriptResource {
  int id;
  const char* text;  // GBK
};

class ComModule {
 public:
  ComModule() = default;
  ComModule(const ComModule&) = delete;
  ComModule& operator=(const ComModule&) = delete;

  // Takes the object map, an address inside the library (its "instance": used to find the
  // library's file for %MODULE%), the script resources and the type library. Calls each entry's
  // object_main(true). Requires: every argument outlives the module.
  void Init(const std::vector<ObjectMapEntry>* object_map, const void* instance,
            const std::vector<ScriptResource>* scripts,
            const plat::TypeLibraryDescription* type_library);
  // Calls object_main(false) and forgets the map.
  void Term();

  // Objects and LockServer count here; DllCanUnloadNow needs it at 0.
  plat::ServerLock& lock() { return m_lock; }
  plat::LONG LockCount() const { return m_lock.count(); }

  // The class object of clsid over the object map: CLASS_E_CLASSNOTAVAILABLE for a class not in
  // it, E_POINTER for NULL object, E_UNEXPECTED before Init.
  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object);

  // Every class's update_registry(TRUE), then the type library when register_type_library; the
  // first failure is returned at once.
  HRESULT RegisterServer(bool register_type_library);
  // Every class's update_registry(FALSE), then the type library; the first failure is returned.
  HRESULT UnregisterServer(bool unregister_type_library);

  // Runs script resource_id with %MODULE% = the library's Windows path. Errors: the registrar's;
  // HRESULT_FROM_WIN32(1814) for an unknown resource; E_FAIL when the library's file is unknown.
  HRESULT UpdateRegistryFromResource(int resource_id, BOOL do_register);

  // The library's Windows path ("" when unknown).
  std::string ModulePath() const;

 private:
  const std::vector<ObjectMapEntry>* m_object_map = nullptr;
  const void* m_instance = nullptr;
  const std::vector<ScriptResource>* m_scripts = nullptr;
  const plat::TypeLibraryDescription* m_type_library = nullptr;
  plat::ServerLock m_lock;
};

// The module of this library (each library has its own copy of this code, so one per library).
ComModule& Module();

}  // namespace control_module
