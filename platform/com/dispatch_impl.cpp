// IDispatch over a type description. Invoke turns the caller's DISPPARAMS (reverse order, named
// put value, values or references) into one VARIANT per declared parameter in the declared
// type, calls the member, then writes [out] values back to the caller's variables.
#include "platform/com/dispatch_impl.h"

#include <exception>
#include <new>
#include <string>

namespace plat {

HRESULT TypeInfoCountByDescription(UINT* count) {
  if (count == nullptr) {
    return E_POINTER;
  }
  *count = 1;
  return S_OK;
}

HRESULT TypeInfoByDescription(const TypeDescription& description, UINT index, ITypeInfo** info) {
  if (info == nullptr) {
    return E_POINTER;
  }
  *info = nullptr;
  if (index != 0) {
    return DISP_E_BADINDEX;
  }
  *info = CreateTypeInfo(description);
  return *info == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT GetIDsOfNamesByDescription(const TypeDescription& description, LPOLESTR* names,
                                   UINT count, DISPID* dispids) {
  if (count > 0 && (names == nullptr || dispids == nullptr)) {
    return E_INVALIDARG;
  }
  if (count == 0) {
    return S_OK;
  }
  HRESULT hr = S_OK;
  auto view = [](LPOLESTR name) {
    return name == nullptr ? std::u16string_view() : std::u16string_view(name);
  };
  dispids[0] = description.FindName(view(names[0]));
  if (dispids[0] == DISPID_UNKNOWN) {
    hr = DISP_E_UNKNOWNNAME;
  }
  for (UINT i = 1; i < count; ++i) {
    int index = dispids[0] == DISPID_UNKNOWN ? -1
                                              : description.FindParamName(dispids[0], view(names[i]));
    dispids[i] = index;
    if (index < 0) {
      dispids[i] = DISPID_UNKNOWN;
      hr = DISP_E_UNKNOWNNAME;
    }
  }
  return hr;
}

namespace {

// Picks the member the flags ask for: a method first, then a property get; a put only by the
// put flags.
const MemberDescription* SelectMember(const TypeDescription& description, DISPID dispid,
                                      WORD flags) {
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
    return description.Find(dispid, MemberKind::PropertyPut);
  }
  if ((flags & DISPATCH_METHOD) != 0) {
    if (const MemberDescription* method = description.Find(dispid, MemberKind::Method)) {
      return method;
    }
  }
  if ((flags & DISPATCH_PROPERTYGET) != 0 || (flags & DISPATCH_METHOD) != 0) {
    return description.Find(dispid, MemberKind::PropertyGet);
  }
  return nullptr;
}

VARTYPE BaseType(VARTYPE vt) { return static_cast<VARTYPE>(vt & ~VT_BYREF); }

// Stores value into the variable a BYREF caller argument refers to, in that variable's type.
HRESULT StoreThroughReference(const VARIANT& reference, const VARIANT& value) {
  VARTYPE target = BaseType(reference.vt);
  if (target == VT_VARIANT) {
    return VariantCopy(reference.pvarVal, &value);
  }
  Variant converted;
  HRESULT hr = VariantChangeType(converted.get(), &value, 0, target);
  if (FAILED(hr)) {
    return hr;
  }
  switch (target) {
    case VT_I2:
    case VT_BOOL:
      *reference.piVal = converted->iVal;
      return S_OK;
    case VT_I4:
      *reference.plVal = converted->lVal;
      return S_OK;
    case VT_R8:
      *reference.pdblVal = converted->dblVal;
      return S_OK;
    case VT_BSTR:
      SysFreeString(*reference.pbstrVal);
      *reference.pbstrVal = converted->bstrVal;
      converted->vt = VT_EMPTY;
      return S_OK;
    case VT_DISPATCH:
      if (*reference.ppdispVal != nullptr) {
        (*reference.ppdispVal)->Release();
      }
      *reference.ppdispVal = converted->pdispVal;
      converted->vt = VT_EMPTY;
      return S_OK;
    default:
      return DISP_E_BADVARTYPE;
  }
}

void FillException(EXCEPINFO* exception, HRESULT scode, const std::string& description) {
  if (exception == nullptr) {
    return;
  }
  *exception = EXCEPINFO{};
  exception->scode = scode;
  exception->bstrDescription = BstrFromGbk(description);
}

// What to do with one caller argument after the call.
enum class WriteBack { None, ThroughReference, IntoArgument };

struct Slot {
  VARIANT* caller = nullptr;  // the rgvarg entry, or NULL for the retval
  UINT caller_index = 0;
  WriteBack write_back = WriteBack::None;
};

class Invocation {
 public:
  Invocation(const MemberDescription& member, DISPPARAMS& params)
      : m_member(member), m_params(params), m_arguments(member.params.size()),
        m_temps(member.params.size()), m_slots(member.params.size()) {
    for (VARIANT& argument : m_arguments) {
      VariantInit(&argument);
    }
  }

  // Maps the caller's arguments onto the parameters. *argument_error for a named argument that
  // names no parameter.
  HRESULT MapArguments(UINT* argument_error) {
    const std::size_t count = m_member.params.size();
    std::vector<bool> filled(count, false);
    const int retval = m_member.RetvalIndex();
    const UINT named = m_params.cNamedArgs;
    const UINT positional = m_params.cArgs - named;
    if (named > m_params.cArgs || (named > 0 && m_params.rgdispidNamedArgs == nullptr) ||
        (m_params.cArgs > 0 && m_params.rgvarg == nullptr)) {
      return E_INVALIDARG;
    }
    const bool put = m_member.kind == MemberKind::PropertyPut;
    // Positional arguments fill the leading parameters (a put's value is never positional).
    std::size_t next = 0;
    for (UINT i = 0; i < positional; ++i) {
      while (next < count && static_cast<int>(next) == retval) {
        ++next;
      }
      std::size_t last_positional = put ? count - 1 : count;
      if (next >= last_positional) {
        return DISP_E_BADPARAMCOUNT;
      }
      UINT index = m_params.cArgs - 1 - i;
      m_slots[next] = Slot{&m_params.rgvarg[index], index, WriteBack::None};
      filled[next] = true;
      ++next;
    }
    for (UINT i = 0; i < named; ++i) {
      DISPID id = m_params.rgdispidNamedArgs[i];
      std::size_t target = count;
      if (put && id == DISPID_PROPERTYPUT) {
        target = count - 1;
      } else if (!put && id >= 0 && static_cast<std::size_t>(id) < count && id != retval) {
        target = static_cast<std::size_t>(id);
      }
      if (target >= count || filled[target]) {
        if (argument_error != nullptr) {
          *argument_error = i;
        }
        return put ? DISP_E_PARAMNOTFOUND : (id < 0 ? DISP_E_NONAMEDARGS : DISP_E_PARAMNOTFOUND);
      }
      m_slots[target] = Slot{&m_params.rgvarg[i], i, WriteBack::None};
      filled[target] = true;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!filled[i] && static_cast<int>(i) != retval) {
        return put && i == count - 1 ? DISP_E_PARAMNOTOPTIONAL : DISP_E_BADPARAMCOUNT;
      }
    }
    return S_OK;
  }

  // Puts every argument into its declared type. *argument_error names the failing entry.
  HRESULT PrepareArguments(UINT* argument_error) {
    for (std::size_t i = 0; i < m_member.params.size(); ++i) {
      HRESULT hr = Prepare(i);
      if (FAILED(hr)) {
        if (argument_error != nullptr && m_slots[i].caller != nullptr) {
          *argument_error = m_slots[i].caller_index;
        }
        return hr;
      }
    }
    return S_OK;
  }

  HRESULT Call(const MemberInvoker& invoker, void* self) {
    return invoker.call(self, m_arguments.data());
  }

  // Hands [out] values to the caller and the retval to result.
  HRESULT Finish(VARIANT* result) {
    HRESULT outcome = S_OK;
    for (std::size_t i = 0; i < m_member.params.size(); ++i) {
      const Slot& slot = m_slots[i];
      if (static_cast<int>(i) == m_member.RetvalIndex()) {
        if (result != nullptr) {
          VariantClear(result);
          *result = m_temps[i].Detach();
        }
        continue;
      }
      if (slot.write_back == WriteBack::ThroughReference) {
        HRESULT hr = StoreThroughReference(*slot.caller, *m_temps[i]);
        if (FAILED(hr) && SUCCEEDED(outcome)) {
          outcome = hr;
        }
      } else if (slot.write_back == WriteBack::IntoArgument) {
        VariantClear(slot.caller);
        *slot.caller = m_temps[i].Detach();
      }
    }
    return outcome;
  }

 private:
  HRESULT Prepare(std::size_t i) {
    const ParamDescription& param = m_member.params[i];
    Slot& slot = m_slots[i];
    VARIANT& argument = m_arguments[i];
    Variant& temp = m_temps[i];
    const VARTYPE base = BaseType(param.type);
    const bool by_reference = (param.type & VT_BYREF) != 0;

    if (param.direction == ParamDirection::In && !by_reference) {
      const VARIANT& given = *slot.caller;
      if (base == VT_VARIANT) {
        if (given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal != nullptr) {
          argument = *given.pvarVal;  // borrowed: the member must not free an [in] value
        } else if ((given.vt & VT_BYREF) != 0) {
          HRESULT hr = VariantCopyInd(temp.get(), &given);
          if (FAILED(hr)) {
            return DISP_E_TYPEMISMATCH;
          }
          argument = *temp;
        } else {
          argument = given;
        }
        return S_OK;
      }
      if (given.vt == base) {
        // Borrowed as Windows passes it: a long text is not copied for a member that only reads
        // it, and the member must not free an [in] value.
        argument = given;
        return S_OK;
      }
      HRESULT hr = VariantChangeType(temp.get(), &given, 0, base);
      if (FAILED(hr)) {
        return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
      }
      argument = *temp;
      return S_OK;
    }

    // A reference parameter: the member writes through argument.byref.
    if (param.direction == ParamDirection::Retval) {
      return PointAtTemp(i, base);
    }
    VARIANT* given = slot.caller;
    const bool in_too = param.direction == ParamDirection::InOut ||
                        param.direction == ParamDirection::In;
    if (given->vt == param.type && given->byref != nullptr) {
      argument.vt = param.type;
      argument.byref = given->byref;
      return S_OK;
    }
    if (base == VT_VARIANT && (given->vt & VT_BYREF) == 0) {
      // A value where a VARIANT* is declared (script engines that cannot pass references): the
      // member works on the argument entry itself, which the caller owns and clears.
      argument.vt = VT_BYREF | VT_VARIANT;
      argument.pvarVal = given;
      return S_OK;
    }
    HRESULT hr = PointAtTemp(i, base);
    if (FAILED(hr)) {
      return hr;
    }
    if (in_too) {
      if (base == VT_VARIANT) {
        hr = VariantCopyInd(temp.get(), given);
      } else {
        hr = VariantChangeType(temp.get(), given, 0, base);
      }
      if (FAILED(hr)) {
        return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
      }
    }
    if (param.direction != ParamDirection::In) {
      slot.write_back = (given->vt & VT_BYREF) != 0 ? WriteBack::ThroughReference
                                                     : WriteBack::IntoArgument;
    }
    return S_OK;
  }

  // The member writes into temp i (a VARIANT for VARIANT*, else the value of type base).
  HRESULT PointAtTemp(std::size_t i, VARTYPE base) {
    Variant& temp = m_temps[i];
    VARIANT& argument = m_arguments[i];
    switch (base) {
      case VT_VARIANT:
        argument.vt = VT_BYREF | VT_VARIANT;
        argument.pvarVal = temp.get();
        return S_OK;
      case VT_I2:
      case VT_I4:
      case VT_R8:
      case VT_BOOL:
      case VT_BSTR:
      case VT_DISPATCH:
        temp->vt = base;
        temp->dblVal = 0;
        temp->bstrVal = nullptr;
        argument.vt = static_cast<VARTYPE>(base | VT_BYREF);
        argument.byref = &temp->dblVal;
        return S_OK;
      default:
        return DISP_E_BADVARTYPE;
    }
  }

  const MemberDescription& m_member;
  DISPPARAMS& m_params;
  std::vector<VARIANT> m_arguments;  // borrowed views, never cleared
  std::vector<Variant> m_temps;      // converted copies and [out] storage we own
  std::vector<Slot> m_slots;
};

}  // namespace

HRESULT InvokeByDescription(const DispatchTable& table, void* interface_pointer, DISPID dispid,
                            WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT* argument_error) {
  if (params == nullptr) {
    return E_INVALIDARG;
  }
  try {
    const MemberDescription* member = SelectMember(table.description, dispid, flags);
    if (member == nullptr) {
      return DISP_E_MEMBERNOTFOUND;
    }
    const MemberInvoker& invoker =
        table.invokers[static_cast<std::size_t>(member - table.description.members.data())];
    Invocation invocation(*member, *params);
    HRESULT hr = invocation.MapArguments(argument_error);
    if (FAILED(hr)) {
      return hr;
    }
    hr = invocation.PrepareArguments(argument_error);
    if (FAILED(hr)) {
      return hr;
    }
    hr = invocation.Call(invoker, interface_pointer);
    if (FAILED(hr)) {
      return hr;
    }
    HRESULT written = invocation.Finish(result);
    return FAILED(written) ? written : hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    FillException(exception, E_FAIL, error.what());
    return DISP_E_EXCEPTION;
  } catch (...) {
    FillException(exception, E_FAIL, "unknown exception");
    return DISP_E_EXCEPTION;
  }
}

}  // namespace plat
