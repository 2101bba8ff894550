// Type descriptions take the place of type libraries: one table per interface with its IID, its
// name and its members (DISPID, kind, parameters with type and direction, result type). They
// drive IDispatch (dispatch_impl.h), the cross-process marshaller, type-library registration and
// the page host. A description is plain data; copying it copies everything (no pointer into a
// library that may be unloaded). Interfaces of the suite build theirs with interface_table.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace plat {

enum class MemberKind { Method, PropertyGet, PropertyPut };

// Retval is [out, retval]: the value a script caller receives as the call's result.
enum class ParamDirection { In, Out, InOut, Retval };

struct ParamDescription {
  std::string name;
  // The declared type as in a type library: VT_BSTR, VT_I2, VT_I4, VT_R8, VT_BOOL, VT_DISPATCH or
  // VT_VARIANT for [in] values; with VT_BYREF for pointers (BSTR* is VT_BSTR|VT_BYREF, VARIANT*
  // is VT_VARIANT|VT_BYREF). Out, InOut and Retval parameters are always VT_BYREF.
  VARTYPE type = VT_VARIANT;
  ParamDirection direction = ParamDirection::In;
};

struct MemberDescription {
  DISPID dispid = 0;
  std::string name;
  MemberKind kind = MemberKind::Method;
  // In declaration (vtable) order; a property put's value is its last parameter.
  std::vector<ParamDescription> params;
  // The type of the Retval parameter without VT_BYREF, VT_EMPTY when there is none; the C++
  // method itself returns HRESULT.
  VARTYPE result_type = VT_EMPTY;

  // The index of the Retval parameter, or -1.
  int RetvalIndex() const;
  // Parameters a caller passes (all but the Retval one).
  std::size_t ArgumentCount() const;
};

struct TypeDescription {
  IID iid = GUID_NULL;
  std::string name;
  // Dual interfaces have a vtable after the seven IDispatch slots, in members' order.
  bool dual = true;
  std::vector<MemberDescription> members;

  // The member with dispid and kind, or NULL.
  const MemberDescription* Find(DISPID dispid, MemberKind kind) const;
  // Whether some member has dispid.
  bool HasDispid(DISPID dispid) const;
  // The DISPID of name compared without regard to case (ASCII), or DISPID_UNKNOWN.
  DISPID FindName(std::u16string_view member_name) const;
  DISPID FindName(std::string_view member_name) const;
  // The parameter named name of the member(s) with dispid, as an index, or -1.
  int FindParamName(DISPID dispid, std::u16string_view param_name) const;
};

// What IDispatch::GetTypeInfo hands out: a referenced object carrying a copy of the interface's
// description, so that a stub can find the members of an object it only knows as IDispatch.
class ITypeInfo : public IUnknown {
 public:
  virtual const TypeDescription& GetTypeDescription() = 0;
};

// A new ITypeInfo (count 1) holding a copy of description; NULL when memory runs out.
ITypeInfo* CreateTypeInfo(const TypeDescription& description);

// The process's table of known interface descriptions, consulted by the marshaller when it only
// has an IID. Adding a description with an IID already present replaces it. Thread-safe.
void RegisterTypeDescription(const TypeDescription& description);
// A copy of the description of iid; false when none was registered.
bool FindTypeDescription(REFIID iid, TypeDescription* description);

}  // namespace plat
