// The hub's class objects: every creation request makes a new object through the class's
// creator, and LockServer counts in the module's lock count as live objects do.
#pragma once

#include <functional>

#include "hub/exe_module.h"
#include "platform/com/unknown.h"

namespace kestrin {

using KestrinCreator = std::function<plat::HRESULT(plat::IUnknown* outer, plat::REFIID iid,
                                                   void** object)>;

// A new object of class T made from args, for iid in *object (NULL on failure).
// CLASS_E_NOAGGREGATION for an outer object: the hub's classes are served only to other
// processes, which cannot aggregate them.
template <typename T, typename... Args>
plat::HRESULT CreateHubObject(plat::IUnknown* outer, plat::REFIID iid, void** object,
                              Args&... args) {
  if (object != nullptr) {
    *object = nullptr;
  }
  if (outer != nullptr) {
    return plat::CLASS_E_NOAGGREGATION;
  }
  return plat::ComObject<T>::Create(nullptr, iid, object, args...);
}

// A new class object (count 1, for IUnknown or IClassFactory in *object). Apartment thread
// only. Requires: module outlives the class object.
plat::HRESULT CreateKestrinClassFactory(CExeModule& module, KestrinCreator creator,
                                        plat::REFIID iid, void** object);

}  // namespace kestrin
