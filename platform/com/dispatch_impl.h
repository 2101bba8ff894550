// IDispatch driven by a type description: name lookup without regard to case, and Invoke for
// methods, property get and property put, with DISPPARAMS in reverse order, the named
// DISPID_PROPERTYPUT argument, conversion of [in] arguments to the declared types, [out] and
// [in,out] arguments by reference, [out,retval] to the call's result, and the DISP_E_* errors
// for wrong counts, types and names. No exception leaves Invoke.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/com/type_description.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace plat {

// Calls one C++ member of an interface. arguments holds one VARIANT per parameter in
// declaration order, each already in the parameter's declared type: VT_BSTR for a BSTR,
// VT_I2 for a SHORT, VT_BSTR|VT_BYREF with pbstrVal for a BSTR*, VT_VARIANT|VT_BYREF with
// pvarVal for a VARIANT*, any type for a VARIANT passed by value.
struct MemberInvoker {
  HRESULT (*call)(void* interface_pointer, VARIANT* arguments) = nullptr;
  std::size_t arity = 0;
};

namespace detail {

template <typename T>
struct ArgumentOf;
template <>
struct ArgumentOf<VARIANT*> {
  static VARIANT* Get(VARIANT& v) { return v.pvarVal; }
};
template <>
struct ArgumentOf<VARIANT> {
  static VARIANT Get(VARIANT& v) { return v; }
};
template <>
struct ArgumentOf<const VARIANT&> {
  static const VARIANT& Get(VARIANT& v) { return v; }
};
template <>
struct ArgumentOf<BSTR> {
  static BSTR Get(VARIANT& v) { return v.bstrVal; }
};
template <>
struct ArgumentOf<BSTR*> {
  static BSTR* Get(VARIANT& v) { return v.pbstrVal; }
};
template <>
struct ArgumentOf<SHORT> {  // also VARIANT_BOOL, the same C++ type
  static SHORT Get(VARIANT& v) { return v.iVal; }
};
template <>
struct ArgumentOf<SHORT*> {
  static SHORT* Get(VARIANT& v) { return v.piVal; }
};
template <>
struct ArgumentOf<LONG> {
  static LONG Get(VARIANT& v) { return v.lVal; }
};
template <>
struct ArgumentOf<LONG*> {
  static LONG* Get(VARIANT& v) { return v.plVal; }
};
template <>
struct ArgumentOf<double> {
  static double Get(VARIANT& v) { return v.dblVal; }
};
template <>
struct ArgumentOf<double*> {
  static double* Get(VARIANT& v) { return v.pdblVal; }
};
template <>
struct ArgumentOf<IDispatch*> {
  static IDispatch* Get(VARIANT& v) { return v.pdispVal; }
};
template <>
struct ArgumentOf<IDispatch**> {
  static IDispatch** Get(VARIANT& v) { return v.ppdispVal; }
};

template <typename I, typename... A, std::size_t... N>
HRESULT CallWithArguments(I* self, HRESULT (I::*method)(A...), VARIANT* arguments,
                          std::index_sequence<N...>) {
  (void)arguments;
  return (self->*method)(ArgumentOf<A>::Get(arguments[N])...);
}

template <typename I, typename... A>
constexpr std::size_t ArityOf(HRESULT (I::*)(A...)) {
  return sizeof...(A);
}

template <typename I, typename... A>
HRESULT CallMethod(HRESULT (I::*method)(A...), void* self, VARIANT* arguments) {
  return CallWithArguments(static_cast<I*>(self), method, arguments,
                           std::index_sequence_for<A...>{});
}

template <auto Method>
HRESULT CallMember(void* self, VARIANT* arguments) {
  return CallMethod(Method, self, arguments);
}

}  // namespace detail

// The invoker of Method, a pointer to a member function of the interface returning HRESULT:
// Invoker<&ICertAdmin::Login>().
template <auto Method>
constexpr MemberInvoker Invoker() {
  return MemberInvoker{&detail::CallMember<Method>, detail::ArityOf(Method)};
}

// A description with the invokers of its members, in the members' order.
struct DispatchTable {
  TypeDescription description;
  std::vector<MemberInvoker> invokers;
};

// Pairs description with invokers. Throws std::logic_error when the counts differ or an
// invoker's arity differs from its member's parameter count (a table typo found at start-up).
DispatchTable BindDispatchTable(TypeDescription description,
                                std::initializer_list<MemberInvoker> invokers);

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
