// A dual interface declared once: one row per member with its DISPID, its name, the C++ member
// and its parameters (name, declared type, direction). The rows give the interface's
// description, the invokers IDispatch calls and their pairing, so the three cannot drift apart.
//
//   InterfaceTable<ICertAdmin>(IID_ICertAdmin, "ICertAdmin")
//       .Method<&ICertAdmin::Login>(3, "Login", In<kReference>("sName"), Out("sErrMsg"),
//                                   Retval("nRet"))
//       .Build();
//
// What the member's C++ signature shows is checked when a row compiles: the parameter count,
// and each declared type and direction against the C++ parameter (a VARIANT* cannot be declared
// BSTR, a BSTR cannot be [out]). What it cannot show is checked when the table is built (Build
// throws std::logic_error naming the interface and member): two members of one kind on one
// DISPID, one name on two DISPIDs, a property's get and put of different names or types, a
// retval that is not the last parameter, two parameters of one name (names compare without
// regard to case, as lookups do), a missing name. VT_BOOL and VT_I2 share a C++ type and are not
// told apart.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/com/dispatch_impl.h"
#include "platform/com/member_invoker.h"
#include "platform/com/type_description.h"

namespace plat {

// One parameter of a row; its direction and type are part of its C++ type so that the row can
// check them against the member's parameter.
template <ParamDirection Direction, VARTYPE Type>
struct Param {
  const char* name;
};

// [in] parameters default to VARIANT, the others to VARIANT* (VT_VARIANT|VT_BYREF).
template <VARTYPE Type = VT_VARIANT>
constexpr Param<ParamDirection::In, Type> In(const char* name) {
  return {name};
}
template <VARTYPE Type = VT_VARIANT | VT_BYREF>
constexpr Param<ParamDirection::Out, Type> Out(const char* name) {
  return {name};
}
template <VARTYPE Type = VT_VARIANT | VT_BYREF>
constexpr Param<ParamDirection::InOut, Type> InOut(const char* name) {
  return {name};
}
template <VARTYPE Type = VT_VARIANT | VT_BYREF>
constexpr Param<ParamDirection::Retval, Type> Retval(const char* name) {
  return {name};
}

namespace detail {

template <typename Arguments, typename Params, typename = void>
struct ParamsFit : std::false_type {};
template <typename... A, ParamDirection... D, VARTYPE... T>
struct ParamsFit<std::tuple<A...>, std::tuple<Param<D, T>...>,
                 std::enable_if_t<sizeof...(A) == sizeof...(D)>>
    : std::bool_constant<(ParamFits<A, D, T>() && ...)> {};

template <typename Member, typename Params>
struct RowFits : std::false_type {};
template <typename I, typename... A, typename Params>
struct RowFits<HRESULT (I::*)(A...), Params> : ParamsFit<std::tuple<A...>, Params> {};

}  // namespace detail

// Whether a row declaring Params fits Member, a member function returning HRESULT: as many
// parameters, each declared in the type its C++ parameter arrives in.
template <auto Member, typename... Params>
inline constexpr bool kRowFits = detail::RowFits<decltype(Member), std::tuple<Params...>>::value;

// The part of a table that does not depend on the interface's C++ type.
class InterfaceTableRows {
 public:
  // The description and its invokers. Throws std::logic_error for the faults named above.
  DispatchTable Build() const;
  // Build, with the description also put in the process's table of known descriptions (what
  // every interface a marshaller may meet needs).
  DispatchTable BuildAndRegister() const;

 protected:
  InterfaceTableRows(const IID& iid, const char* name);
  void Add(DISPID dispid, const char* name, MemberKind kind, std::vector<ParamDescription> params,
           MemberInvoker invoker);

 private:
  DispatchTable m_table;
};

template <typename Interface>
class InterfaceTable : public InterfaceTableRows {
 public:
  InterfaceTable(const IID& iid, const char* name) : InterfaceTableRows(iid, name) {}

  template <auto Member, ParamDirection... D, VARTYPE... T>
  InterfaceTable& Method(DISPID dispid, const char* name, Param<D, T>... params) {
    CheckMember<Member>();
    constexpr bool kSameCount = detail::MemberTraits<decltype(Member)>::kArity == sizeof...(D);
    static_assert(kSameCount, "a row declares as many parameters as its member takes");
    static_assert(!kSameCount || kRowFits<Member, Param<D, T>...>,
                  "a declared parameter type or direction does not fit the member's C++ "
                  "parameter (VARIANT*, BSTR, BSTR*, LONG, ...; [out] needs a pointer)");
    Add(dispid, name, MemberKind::Method, {ParamDescription{params.name, T, D}...},
        detail::Invoker<Member>());
    return *this;
  }

  // A read property: the member takes a Type* for its value, an [out, retval].
  template <auto Member, VARTYPE Type>
  InterfaceTable& PropertyGet(DISPID dispid, const char* name) {
    constexpr VARTYPE kByReference = Type | VT_BYREF;
    CheckMember<Member>();
    static_assert(kRowFits<Member, Param<ParamDirection::Retval, kByReference>>,
                  "a property get takes one pointer to the property's type");
    Add(dispid, name, MemberKind::PropertyGet,
        {ParamDescription{"value", kByReference, ParamDirection::Retval}},
        detail::Invoker<Member>());
    return *this;
  }

  // A write property: the member takes the value, an [in] Type.
  template <auto Member, VARTYPE Type>
  InterfaceTable& PropertyPut(DISPID dispid, const char* name) {
    CheckMember<Member>();
    static_assert(kRowFits<Member, Param<ParamDirection::In, Type>>,
                  "a property put takes one value of the property's type");
    Add(dispid, name, MemberKind::PropertyPut,
        {ParamDescription{"value", Type, ParamDirection::In}}, detail::Invoker<Member>());
    return *this;
  }

 private:
  template <auto Member>
  static constexpr void CheckMember() {
    using Traits = detail::MemberTraits<decltype(Member)>;
    static_assert(Traits::kIsMember, "a row names a member function returning HRESULT");
    if constexpr (Traits::kIsMember) {
      static_assert(std::is_base_of_v<typename Traits::Interface, Interface>,
                    "a row names a member of its own interface");
    }
  }
};

}  // namespace plat
