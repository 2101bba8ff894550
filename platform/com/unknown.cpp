// QueryInterface over a table of the interfaces an object answers.
#include "platform/com/unknown.h"

namespace plat {

HRESULT QueryInterfaceFromTable(const InterfaceEntry* entries, std::size_t count, REFIID iid,
                                void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  if (count == 0) {
    return E_NOINTERFACE;
  }
  if (iid == IID_IUnknown) {
    *object = entries[0].pointer;
    entries[0].pointer->AddRef();
    return S_OK;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (*entries[i].iid == iid) {
      *object = entries[i].pointer;
      entries[i].pointer->AddRef();
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

}  // namespace plat
