// The interface and identifiers of ComTest.dll, a control library built only for the tests of
// in-process COM: registration, creation, dispatch, the module's exports and the embedding
// interfaces the module gives every control.
#pragma once

#include "platform/com/dispatch_impl.h"
#include "platform/com/guid.h"

namespace comtest {

inline constexpr plat::CLSID CLSID_TestControl =
    plat::GuidLiteral("{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11}");
inline constexpr plat::CLSID CLSID_TestServer =
    plat::GuidLiteral("{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F12}");
inline constexpr plat::IID IID_ITestControl =
    plat::GuidLiteral("{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F13}");
inline constexpr plat::GUID LIBID_ComTestLib =
    plat::GuidLiteral("{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F14}");

class ITestControl : public plat::IDispatch {
 public:
  // 1: greeting = "你好, " + name; nRet = length of name in GBK bytes.
  virtual plat::HRESULT Greet(plat::VARIANT* name, plat::VARIANT* greeting,
                              plat::VARIANT* nRet) = 0;
  // 2: sum = a + b.
  virtual plat::HRESULT Add(plat::SHORT a, plat::LONG b, plat::LONG* sum) = 0;
  // 3: counter = counter (read as an integer) + 1, as VT_I4.
  virtual plat::HRESULT Bump(plat::VARIANT* counter) = 0;
  // 4: a text property.
  virtual plat::HRESULT get_Text(plat::BSTR* text) = 0;
  virtual plat::HRESULT put_Text(plat::BSTR text) = 0;
  // 5: throws.
  virtual plat::HRESULT Fail() = 0;
  // 6: E_ACCESSDENIED unless the object's site is allowed, then nRet = 1.
  virtual plat::HRESULT Guarded(plat::VARIANT* nRet) = 0;
  // 7: what the control was given as an embedded object: "extent=CXxCY" (HIMETRIC), then
  // " active=L,T,R,B" (the in-place rectangle) or " inactive", then " ui" when UI-active, then
  // " loaded", " new" or " uninitialised".
  virtual plat::HRESULT Embedding(plat::BSTR* state) = 0;
  // 8: an integer property, in the property map as "Number" beside "Text" (4) and the extent.
  // A negative value is refused with E_INVALIDARG.
  virtual plat::HRESULT get_Number(plat::LONG* value) = 0;
  virtual plat::HRESULT put_Number(plat::LONG value) = 0;
};

}  // namespace comtest
