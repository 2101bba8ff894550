// Calling one C++ member of an interface from IDispatch::Invoke, and the C++ type in which each
// declared parameter type arrives, so that an interface table can check a member's signature
// against its declared parameters when the table compiles.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/type_description.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace plat {

// Calls one member. arguments holds one VARIANT per parameter in declaration order, each
// already in the parameter's declared type: VT_BSTR for a BSTR, VT_I2 for a SHORT,
// VT_BSTR|VT_BYREF with pbstrVal for a BSTR*, VT_VARIANT|VT_BYREF with pvarVal for a VARIANT*,
// any type for a VARIANT passed by value.
struct MemberInvoker {
  HRESULT (*call)(void* interface_pointer, VARIANT* arguments) = nullptr;
};

namespace detail {

template <VARTYPE Base, typename T>
struct ValueType {};
// The declared base types (without VT_BYREF) Invoke passes, with their C++ types. VT_BOOL and
// VT_I2 share one (VARIANT_BOOL is a SHORT), so a row cannot be checked between them.
using ValueTypes =
    std::tuple<ValueType<VT_VARIANT, VARIANT>, ValueType<VT_BSTR, BSTR>, ValueType<VT_I2, SHORT>,
               ValueType<VT_BOOL, VARIANT_BOOL>, ValueType<VT_I4, LONG>, ValueType<VT_R8, double>,
               ValueType<VT_DISPATCH, IDispatch*>>;

// The C++ type of Base in Table; void for a type Invoke cannot pass.
template <VARTYPE Base, typename Table = ValueTypes>
struct ValueTypeOf {
  using type = void;
};
template <VARTYPE Base, VARTYPE V, typename T, typename... Rest>
struct ValueTypeOf<Base, std::tuple<ValueType<V, T>, Rest...>> {
  using type =
      std::conditional_t<Base == V, T, typename ValueTypeOf<Base, std::tuple<Rest...>>::type>;
};

// The C++ parameter type of a member whose parameter is declared as Type: the value's type,
// or a pointer to it for VT_BYREF.
template <VARTYPE Type, typename Value = typename ValueTypeOf<Type & ~VT_BYREF>::type>
using CppTypeOf =
    std::conditional_t<(Type & VT_BYREF) != 0 && !std::is_void_v<Value>, Value*, Value>;

// Whether a member parameter of C++ type Arg can be declared with direction and type: the
// C++ type is the declared type's, and every direction but [in] passes a reference.
template <typename Arg, ParamDirection Direction, VARTYPE Type>
constexpr bool ParamFits() {
  if (Direction != ParamDirection::In && (Type & VT_BYREF) == 0) {
    return false;
  }
  return std::is_same_v<Arg, CppTypeOf<Type>> ||
         (Type == VT_VARIANT && std::is_same_v<Arg, const VARIANT&>);
}

// Whether Member is a member function returning HRESULT, and of which interface.
template <typename Member>
struct MemberTraits {
  static constexpr bool kIsMember = false;
  static constexpr std::size_t kArity = 0;
};
template <typename I, typename... A>
struct MemberTraits<HRESULT (I::*)(A...)> {
  static constexpr bool kIsMember = true;
  static constexpr std::size_t kArity = sizeof...(A);
  using Interface = I;
};

// The argument of C++ type T from its VARIANT, which holds it in its declared type.
template <typename T>
T ArgumentOf(VARIANT& v) {
  if constexpr (std::is_same_v<T, VARIANT> || std::is_same_v<T, const VARIANT&>) {
    return v;
  } else if constexpr (std::is_same_v<T, BSTR>) {
    return v.bstrVal;
  } else if constexpr (std::is_same_v<T, IDispatch*>) {
    return v.pdispVal;
  } else if constexpr (std::is_pointer_v<T>) {  // any VT_BYREF: the pointer shares byref's place
    return static_cast<T>(v.byref);
  } else if constexpr (std::is_same_v<T, SHORT>) {  // also VARIANT_BOOL
    return v.iVal;
  } else if constexpr (std::is_same_v<T, LONG>) {
    return v.lVal;
  } else {
    static_assert(std::is_same_v<T, double>, "a parameter type Invoke cannot pass");
    return v.dblVal;
  }
}

template <typename I, typename... A, std::size_t... N>
HRESULT CallWithArguments(I* self, HRESULT (I::*method)(A...), VARIANT* arguments,
                          std::index_sequence<N...>) {
  (void)arguments;
  return (self->*method)(ArgumentOf<A>(arguments[N])...);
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

// The invoker of Method, a pointer to a member function of the interface returning HRESULT.
template <auto Method>
constexpr MemberInvoker Invoker() {
  return MemberInvoker{&CallMember<Method>};
}

}  // namespace detail
}  // namespace plat
