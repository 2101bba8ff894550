// Calling a hub object through IDispatch as a script engine does: arguments in declaration
// order (reversed into DISPPARAMS here), script variables passed by reference.
#pragma once

#include <vector>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace kestrin {
namespace testing {

inline plat::HRESULT Call(plat::IDispatch* object, plat::DISPID dispid,
                          std::vector<plat::VARIANT> arguments) {
  std::vector<plat::VARIANT> reversed(arguments.rbegin(), arguments.rend());
  plat::DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                          static_cast<plat::UINT>(reversed.size()), 0};
  return object->Invoke(dispid, plat::GUID_NULL, plat::LOCALE_USER_DEFAULT, plat::DISPATCH_METHOD,
                        &params, nullptr, nullptr, nullptr);
}

// A VT_BYREF|VT_VARIANT reference to target.
inline plat::VARIANT Reference(plat::Variant& target) {
  plat::VARIANT reference;
  plat::VariantInit(&reference);
  reference.vt = plat::VT_BYREF | plat::VT_VARIANT;
  reference.pvarVal = target.get();
  return reference;
}

}  // namespace testing
}  // namespace kestrin
