// Category registration through the component-categories manager.
#include "control_module/component_category.h"

#include "platform/com/activation.h"

namespace control_module {

using namespace plat;  // NOLINT: the Windows names

namespace {

// Creates the categories manager in-process for exactly one call and hands it, with an untyped
// argument, to call. A creation failure is returned without calling call. The ComPtr releases the
// manager when this function returns, after call has finished.
HRESULT WithManager(HRESULT (*call)(ICatRegister&, const void*), const void* argument) {
  ComPtr<ICatRegister> manager;
  HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICatRegister, manager.ReceiveVoid());
  if (FAILED(hr)) {
    return hr;
  }
  return call(*manager.get(), argument);
}

// Bundles both identifiers so that a captureless lambda, which converts to WithManager's plain
// function pointer, can receive them through its single argument.
struct Mark {
  const CLSID* clsid;
  const CATID* catid;
};

}  // namespace

HRESULT CreateComponentCategory(const CATID& catid, std::u16string_view description) {
  CATEGORYINFO info{};
  info.catid = catid;
  info.lcid = 0x409;
  // A longer description is cut to its first 127 units, and the zero written next ends the text at
  // index length. For example, a 200-unit description copies 127 units and puts the zero at index
  // 127.
  std::size_t length = description.size() < 127 ? description.size() : 127;
  description.copy(info.szDescription, length);
  info.szDescription[length] = 0;
  return WithManager(
      [](ICatRegister& manager, const void* argument) {
        return manager.RegisterCategories(
            1, const_cast<CATEGORYINFO*>(static_cast<const CATEGORYINFO*>(argument)));
      },
      &info);
}

HRESULT RegisterCLSIDInCategory(const CLSID& clsid, const CATID& catid) {
  Mark mark{&clsid, &catid};
  return WithManager(
      [](ICatRegister& manager, const void* argument) {
        const Mark* m = static_cast<const Mark*>(argument);
        // The manager takes an array of ids, so a one-element copy of the pointed-to id is built
        // here.
        CATID ids[1] = {*m->catid};
        return manager.RegisterClassImplCategories(*m->clsid, 1, ids);
      },
      &mark);
}

HRESULT UnRegisterCLSIDInCategory(const CLSID& clsid, const CATID& catid) {
  Mark mark{&clsid, &catid};
  return WithManager(
      [](ICatRegister& manager, const void* argument) {
        const Mark* m = static_cast<const Mark*>(argument);
        CATID ids[1] = {*m->catid};
        return manager.UnRegisterClassImplCategories(*m->clsid, 1, ids);
      },
      &mark);
}

}  // namespace control_module
