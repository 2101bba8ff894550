// IDispatch driven by a type description: name lookup without regard to case, and Invoke for
// methods, property get and property put, with DISPPARAMS in reverse order, the named
// DISPID_PROPERTYPUT argument, conversion of [in] arguments to the declared types, [out] and
// [in,out] arguments by reference, [out,retval] to the call's result, and the DISP_E_* errors
// for wrong counts, types and names. No exception leaves Invoke.
#pragma once

#include <vector>

#include "platform/com/member_invoker.h"
#include "platform/com/type_description.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace plat {

// A description with the invokers of its members, in the members' order (interface_table.h
// builds both from one row per member).
struct DispatchTable {
  TypeDescription description;
  std::vector<MemberInvoker> invokers;
};

// GetTypeInfoCount and GetTypeInfo of an object described by description: one type info, index 0.
HRESULT TypeInfoCountByDescription(UINT* count);
HRESULT TypeInfoByDescription(const TypeDescription& description, UINT index, ITypeInfo** info);

// GetIDsOfNames over description.
HRESULT GetIDsOfNamesByDescription(const TypeDescription& description, LPOLESTR* names,
                                   UINT count, DISPID* dispids);

// IDispatch::Invoke over table on interface_pointer (the pointer for table.description.iid).
// Errors: DISP_E_MEMBERNOTFOUND (unknown DISPID or no member of the asked kind),
// DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTOPTIONAL (a property put without its value),
// DISP_E_NONAMEDARGS / DISP_E_PARAMNOTFOUND (named arguments other than the put value),
// DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW with *argument_error, DISP_E_EXCEPTION with exception
// filled when the member throws (E_OUTOFMEMORY for std::bad_alloc), E_INVALIDARG for NULL params.
// A failing HRESULT of the member itself is returned as it is. [out] arguments that are
// VT_BYREF|VT_VARIANT receive the member's value; the caller's other BYREF variables are
// written back in their own type.
HRESULT InvokeByDescription(const DispatchTable& table, void* interface_pointer, DISPID dispid,
                            WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT* argument_error);

// IDispatch's four methods for Interface (a dual interface deriving from IDispatch) over a
// static table. Requires: table outlives the object.
template <typename Interface>
class DispatchImpl : public Interface {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override { return TypeInfoCountByDescription(count); }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    return TypeInfoByDescription(m_table.description, index, info);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* dispids) override {
    return GetIDsOfNamesByDescription(m_table.description, names, count, dispids);
  }
  HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argument_error) override {
    return InvokeByDescription(m_table, static_cast<Interface*>(this), dispid, flags, params,
                               result, exception, argument_error);
  }

 protected:
  explicit DispatchImpl(const DispatchTable& table) : m_table(table) {}
  const DispatchTable& dispatch_table() const { return m_table; }

 private:
  const DispatchTable& m_table;
};

}  // namespace plat
