// The bridge between Duktape and IDispatch: a Proxy per control whose traps map names to DISPIDs
// (through the control's type description when it gives one), and VARIANT conversion in both
// directions. A described control's methods and property getters are made once, as own
// properties of the proxy's target, so the page's reads of them call no trap; a control without
// a description gets a get trap that makes method objects per name on first use.
#include "tools/pagehost/com_bridge.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/component_categories.h"
#include "platform/com/site.h"
#include "platform/com/type_description.h"
#include "platform/registry/registry_api.h"
#include "platform/text/gbk.h"
#include "tools/pagehost/js_engine.h"
#include "tools/pagehost/js_text.h"
#include "tools/pagehost/page_session.h"

namespace pagehost {

namespace {

using plat::ComPtr;
using plat::FAILED;
using plat::SUCCEEDED;
using plat::DISPID;
using plat::HRESULT;
using plat::IDispatch;
using plat::VARIANT;

#define HIDDEN(name) DUK_HIDDEN_SYMBOL(name)

struct ControlHandle;

// What a method object calls, resolved once when the page first reads the name: the method
// object carries a pointer to it, so a call reads one hidden property and interns no string.
struct MethodEntry {
  ControlHandle* handle = nullptr;
  DISPID dispid = 0;
  bool writes = false;  // hands values back through its arguments
  std::string name;     // as the page wrote it, for messages
};

// One control held by the page: the interface, its description when it gives one, and the
// DISPIDs and methods already looked up. Map nodes stay put, so method objects may point at them.
struct ControlHandle {
  ComPtr<IDispatch> dispatch;
  std::optional<plat::TypeDescription> description;
  std::map<std::string, DISPID> dispids;      // by name as the page wrote it
  std::map<std::string, MethodEntry> methods;  // by name as the page wrote it
  std::map<std::string, MethodEntry> getters;  // described properties, by their name
  std::string name;                            // the interface's name, for messages
  std::set<std::string> aliases;               // other spellings of members made readable
};

enum class MemberShape { Method, Property, Unknown };

ControlHandle* HandleOf(duk_context* context, duk_idx_t index) {
  duk_get_prop_literal(context, index, HIDDEN("handle"));
  auto* handle = static_cast<ControlHandle*>(duk_get_pointer(context, -1));
  duk_pop(context);
  return handle;
}

// IE's texts for the failures a page meets most.
std::string HresultMessage(HRESULT hr) {
  switch (hr) {
    case plat::E_ACCESSDENIED:
      return "Permission denied";
    case plat::DISP_E_MEMBERNOTFOUND:
    case plat::DISP_E_UNKNOWNNAME:
      return "Object doesn't support this property or method";
    case plat::DISP_E_TYPEMISMATCH:
      return "Type mismatch";
    case plat::DISP_E_BADPARAMCOUNT:
    case plat::DISP_E_PARAMNOTOPTIONAL:
      return "Wrong number of arguments or invalid property assignment";
    case plat::E_OUTOFMEMORY:
      return "Out of memory";
    default:
      return "Unspecified error";
  }
}

[[noreturn]] void ThrowCallFailure(const ControlHandle& handle, const std::string& member,
                                   HRESULT hr, plat::EXCEPINFO& exception) {
  std::string message = HresultMessage(hr);
  if (hr == plat::DISP_E_EXCEPTION && exception.bstrDescription != nullptr) {
    message = Utf16ToScriptText(plat::BstrView(exception.bstrDescription));
  }
  plat::SysFreeString(exception.bstrSource);
  plat::SysFreeString(exception.bstrDescription);
  plat::SysFreeString(exception.bstrHelpFile);
  throw ScriptError(handle.name + "." + member + ": " + message + " (" + plat::HresultText(hr) +
                    ")");
}

std::optional<DISPID> LookUp(ControlHandle& handle, const std::string& name) {
  auto found = handle.dispids.find(name);
  if (found != handle.dispids.end()) {
    return found->second;
  }
  std::u16string units = ScriptTextToUtf16(name);
  DISPID dispid = plat::DISPID_UNKNOWN;
  if (handle.description) {
    dispid = handle.description->FindName(std::u16string_view(units));
  } else {
    plat::LPOLESTR names[] = {units.data()};
    if (FAILED(handle.dispatch->GetIDsOfNames(plat::GUID_NULL, names, 1,
                                              plat::LOCALE_USER_DEFAULT, &dispid))) {
      dispid = plat::DISPID_UNKNOWN;
    }
  }
  if (dispid == plat::DISPID_UNKNOWN) {
    return std::nullopt;
  }
  handle.dispids.emplace(name, dispid);
  return dispid;
}

// Whether a call of dispid can hand values back through its arguments: a member with [out] or
// [in,out] parameters, or any member of a control that gives no description.
bool MayWriteArguments(const ControlHandle& handle, DISPID dispid) {
  if (!handle.description) {
    return true;
  }
  const plat::MemberDescription* member =
      handle.description->Find(dispid, plat::MemberKind::Method);
  if (member == nullptr) {
    return true;
  }
  for (const plat::ParamDescription& param : member->params) {
    if (param.direction == plat::ParamDirection::Out ||
        param.direction == plat::ParamDirection::InOut) {
      return true;
    }
  }
  return false;
}

MemberShape ShapeOf(const ControlHandle& handle, DISPID dispid) {
  if (!handle.description) {
    return MemberShape::Unknown;
  }
  if (handle.description->Find(dispid, plat::MemberKind::Method) != nullptr) {
    return MemberShape::Method;
  }
  return MemberShape::Property;
}

// Owns the argument array of one call and clears it. Most calls take a few arguments, which
// live inline so a call allocates nothing for them.
class ArgumentArray {
 public:
  explicit ArgumentArray(std::size_t count) : m_count(count) {
    if (count > kInline) {
      m_spilled.resize(count);
      m_values = m_spilled.data();
    }
    for (std::size_t i = 0; i < m_count; ++i) {
      plat::VariantInit(&m_values[i]);
    }
  }
  ArgumentArray(const ArgumentArray&) = delete;
  ArgumentArray& operator=(const ArgumentArray&) = delete;
  ~ArgumentArray() {
    for (std::size_t i = 0; i < m_count; ++i) {
      plat::VariantClear(&m_values[i]);
    }
  }
  VARIANT* data() { return m_values; }
  VARIANT& operator[](std::size_t i) { return m_values[i]; }
  std::size_t size() const { return m_count; }

 private:
  static constexpr std::size_t kInline = 8;
  std::array<VARIANT, kInline> m_inline{};
  std::vector<VARIANT> m_spilled;
  VARIANT* m_values = m_inline.data();
  std::size_t m_count;
};

void ScriptToVariant(duk_context* context, duk_idx_t index, VARIANT* value) {
  plat::VariantInit(value);
  switch (duk_get_type(context, index)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      return;
    case DUK_TYPE_NULL:
      value->vt = plat::VT_NULL;
      return;
    case DUK_TYPE_BOOLEAN:
      value->vt = plat::VT_BOOL;
      value->boolVal = duk_get_boolean(context, index) ? plat::VARIANT_TRUE : plat::VARIANT_FALSE;
      return;
    case DUK_TYPE_NUMBER: {
      // As JScript does: whole numbers that fit go as VT_I4, the rest as VT_R8.
      const double number = duk_get_number(context, index);
      if (std::isfinite(number) && number == std::floor(number) && number >= -2147483648.0 &&
          number <= 2147483647.0 && !(number == 0 && std::signbit(number))) {
        value->vt = plat::VT_I4;
        value->lVal = static_cast<plat::LONG>(number);
      } else {
        value->vt = plat::VT_R8;
        value->dblVal = number;
      }
      return;
    }
    case DUK_TYPE_STRING: {
      duk_size_t length = 0;
      const char* text = duk_get_lstring(context, index, &length);
      value->bstrVal = plat::BstrFromUtf16(ScriptTextToUtf16(std::string_view(text, length)));
      if (value->bstrVal == nullptr) {
        throw std::bad_alloc();
      }
      value->vt = plat::VT_BSTR;
      return;
    }
    case DUK_TYPE_OBJECT: {
      ControlHandle* handle = HandleOf(context, index);
      if (handle != nullptr) {
        value->vt = plat::VT_DISPATCH;
        value->pdispVal = handle->dispatch.get();
        value->pdispVal->AddRef();
        return;
      }
      break;
    }
    default:
      break;
  }
  throw ScriptError("a control takes only numbers, strings, booleans, null and other controls",
                    DUK_ERR_TYPE_ERROR);
}

void PushVariant(duk_context* context, const VARIANT& given) {
  plat::Variant copy;
  const VARIANT* value = &given;
  if ((given.vt & plat::VT_BYREF) != 0) {
    if (FAILED(plat::VariantCopyInd(copy.get(), &given))) {
      duk_push_undefined(context);
      return;
    }
    value = copy.get();
  }
  switch (value->vt) {
    case plat::VT_EMPTY:
    case plat::VT_ERROR:
      duk_push_undefined(context);
      return;
    case plat::VT_NULL:
      duk_push_null(context);
      return;
    case plat::VT_I2:
      duk_push_int(context, value->iVal);
      return;
    case plat::VT_I4:
      duk_push_int(context, value->lVal);
      return;
    case plat::VT_UI1:
      duk_push_uint(context, value->bVal);
      return;
    case plat::VT_R4:
      duk_push_number(context, value->fltVal);
      return;
    case plat::VT_R8:
    case plat::VT_DATE:
      duk_push_number(context, value->dblVal);
      return;
    case plat::VT_BOOL:
      duk_push_boolean(context, value->boolVal != plat::VARIANT_FALSE);
      return;
    case plat::VT_BSTR: {
      const std::string text = Utf16ToScriptText(plat::BstrView(value->bstrVal));
      duk_push_lstring(context, text.data(), text.size());
      return;
    }
    case plat::VT_DISPATCH:
      if (value->pdispVal == nullptr) {
        duk_push_null(context);
      } else {
        PushControlObject(context, value->pdispVal);
      }
      return;
    case plat::VT_UNKNOWN: {
      ComPtr<IDispatch> dispatch;
      if (value->punkVal != nullptr &&
          SUCCEEDED(value->punkVal->QueryInterface(plat::IID_IDispatch, dispatch.ReceiveVoid()))) {
        PushControlObject(context, dispatch.get());
      } else {
        duk_push_null(context);
      }
      return;
    }
    default: {
      plat::Variant text;
      if (SUCCEEDED(plat::VariantChangeType(text.get(), value, 0, plat::VT_BSTR))) {
        PushVariant(context, *text);
      } else {
        duk_push_undefined(context);
      }
      return;
    }
  }
}

// Keeps the arguments as the control left them, where the page can read its [out] values.
void KeepOutValues(duk_context* context, ArgumentArray& arguments) {
  duk_push_global_stash(context);
  duk_get_prop_string(context, -1, HIDDEN("pagehost"));
  duk_push_array(context);
  const std::size_t count = arguments.size();
  for (std::size_t i = 0; i < count; ++i) {
    PushVariant(context, arguments[count - 1 - i]);
    duk_put_prop_index(context, -2, static_cast<duk_uarridx_t>(i));
  }
  duk_put_prop_string(context, -2, "outValues");
  duk_pop_2(context);
}

const MethodEntry* CurrentMemberEntry(duk_context* context);

duk_ret_t MethodCallBody(duk_context* context) {
  const duk_idx_t count = duk_get_top(context);
  const MethodEntry* method = CurrentMemberEntry(context);
  ControlHandle* handle = method != nullptr ? method->handle : nullptr;
  if (handle == nullptr) {
    throw ScriptError("the control has gone");
  }
  const DISPID dispid = method->dispid;
  const bool writes = method->writes;
  ArgumentArray arguments(static_cast<std::size_t>(count));
  for (duk_idx_t i = 0; i < count; ++i) {
    ScriptToVariant(context, i, &arguments[static_cast<std::size_t>(count - 1 - i)]);
  }
  plat::DISPPARAMS params{arguments.data(), nullptr, static_cast<plat::UINT>(count), 0};
  plat::Variant result;
  plat::EXCEPINFO exception{};
  plat::UINT argument_error = 0;
  // Keep the control alive through the call, even if the page drops it from a nested pump.
  ComPtr<IDispatch> dispatch = handle->dispatch;
  const HRESULT hr =
      dispatch->Invoke(dispid, plat::GUID_NULL, plat::LOCALE_USER_DEFAULT,
                       plat::DISPATCH_METHOD | plat::DISPATCH_PROPERTYGET, &params, result.get(),
                       &exception, &argument_error);
  if (FAILED(hr)) {
    ThrowCallFailure(*handle, method->name, hr, exception);
  }
  if (writes) {
    KeepOutValues(context, arguments);
  }
  PushVariant(context, *result);
  return 1;
}

duk_ret_t MethodCall(duk_context* context) { return CallNative(context, &MethodCallBody); }

// Pushes the value of property dispid, read through IDispatch. A failure is the page's error,
// except DISP_E_MEMBERNOTFOUND for a member whose shape is unknown, which answers false (it may
// be a method) with nothing pushed.
bool PushPropertyValue(duk_context* context, ControlHandle& handle, const std::string& name,
                       DISPID dispid, MemberShape shape) {
  plat::DISPPARAMS params{nullptr, nullptr, 0, 0};
  plat::Variant result;
  plat::EXCEPINFO exception{};
  plat::UINT argument_error = 0;
  const HRESULT hr =
      handle.dispatch->Invoke(dispid, plat::GUID_NULL, plat::LOCALE_USER_DEFAULT,
                              plat::DISPATCH_PROPERTYGET, &params, result.get(), &exception,
                              &argument_error);
  if (SUCCEEDED(hr)) {
    PushVariant(context, *result);
    return true;
  }
  if (shape == MemberShape::Property || hr != plat::DISP_E_MEMBERNOTFOUND) {
    ThrowCallFailure(handle, name, hr, exception);
  }
  return false;
}

// Pushes a new native function that finds entry through its hidden "method" pointer and keeps
// the control's script object (at target) alive while it lives.
void PushMemberFunction(duk_context* context, duk_idx_t target, duk_c_function function,
                        duk_idx_t nargs, MethodEntry* entry) {
  target = duk_normalize_index(context, target);
  duk_push_c_function(context, function, nargs);
  duk_dup(context, target);
  duk_put_prop_literal(context, -2, HIDDEN("target"));
  const duk_int_t slot = SessionOf(context).engine->AddNativeSlot(entry);
  if (slot != 0) {
    duk_set_magic(context, -1, slot);
  } else {
    duk_push_pointer(context, entry);
    duk_put_prop_literal(context, -2, HIDDEN("method"));
  }
}

// The entry of the running member function (PushMemberFunction).
const MethodEntry* CurrentMemberEntry(duk_context* context) {
  if (const void* slot = ScriptEngine::CurrentNativeSlot(context)) {
    return static_cast<const MethodEntry*>(slot);
  }
  duk_push_current_function(context);
  duk_get_prop_literal(context, -1, HIDDEN("method"));
  const auto* entry = static_cast<const MethodEntry*>(duk_get_pointer(context, -1));
  duk_pop_2(context);
  return entry;
}

// A method object for name: one function object per name, which keeps the control alive while
// it lives.
void PushMethodObject(duk_context* context, duk_idx_t target, ControlHandle& handle,
                      const std::string& name, DISPID dispid) {
  MethodEntry& method = handle.methods[name];
  method = MethodEntry{&handle, dispid, MayWriteArguments(handle, dispid), name};
  PushMemberFunction(context, target, &MethodCall, DUK_VARARGS, &method);
}

// Proxy get trap: (target, key, receiver).
duk_ret_t GetTrapBody(duk_context* context) {
  if (!duk_is_string(context, 1) || duk_is_symbol(context, 1)) {
    duk_push_undefined(context);
    return 1;
  }
  // The method objects already made, looked up by the key the engine holds: every call of a
  // method passes here, so nothing is copied or interned on this path.
  duk_get_prop_literal(context, 0, HIDDEN("methods"));
  duk_dup(context, 1);
  if (duk_get_prop(context, -2)) {
    return 1;
  }
  duk_pop_2(context);
  const std::string name = duk_get_string(context, 1);
  ControlHandle* handle = HandleOf(context, 0);
  if (handle == nullptr) {
    throw ScriptError("the control has gone");
  }
  std::optional<DISPID> dispid = LookUp(*handle, name);
  if (!dispid) {
    if (name == "toString" || name == "valueOf") {
      duk_get_global_string(context, HIDDEN("controlToString"));
      return 1;
    }
    duk_push_undefined(context);
    return 1;
  }
  MemberShape shape = ShapeOf(*handle, *dispid);
  if (shape != MemberShape::Method && PushPropertyValue(context, *handle, name, *dispid, shape)) {
    return 1;
  }
  PushMethodObject(context, 0, *handle, name, *dispid);
  duk_get_prop_literal(context, 0, HIDDEN("methods"));
  duk_dup(context, 1);
  duk_dup(context, -3);
  duk_put_prop(context, -3);
  duk_pop(context);
  return 1;
}

// The getter of a described property: reads it through IDispatch on every read, as the get trap
// does.
duk_ret_t PropertyGetterBody(duk_context* context) {
  const MethodEntry* entry = CurrentMemberEntry(context);
  if (entry == nullptr || entry->handle == nullptr) {
    throw ScriptError("the control has gone");
  }
  (void)PushPropertyValue(context, *entry->handle, entry->name, entry->dispid,
                          MemberShape::Property);
  return 1;
}

duk_ret_t PropertyGetter(duk_context* context) {
  return CallNative(context, &PropertyGetterBody);
}

duk_ret_t GetTrap(duk_context* context) { return CallNative(context, &GetTrapBody); }

// Proxy set trap: (target, key, value, receiver).
duk_ret_t SetTrapBody(duk_context* context) {
  if (!duk_is_string(context, 1) || duk_is_symbol(context, 1)) {
    throw ScriptError("Object doesn't support this property or method", DUK_ERR_TYPE_ERROR);
  }
  const std::string name = duk_get_string(context, 1);
  ControlHandle* handle = HandleOf(context, 0);
  if (handle == nullptr) {
    throw ScriptError("the control has gone");
  }
  std::optional<DISPID> dispid = LookUp(*handle, name);
  if (!dispid) {
    throw ScriptError(handle->name + "." + name +
                      ": Object doesn't support this property or method (" +
                      plat::HresultText(plat::DISP_E_UNKNOWNNAME) + ")");
  }
  ArgumentArray arguments(1);
  ScriptToVariant(context, 2, &arguments[0]);
  DISPID named = plat::DISPID_PROPERTYPUT;
  plat::DISPPARAMS params{arguments.data(), &named, 1, 1};
  plat::EXCEPINFO exception{};
  plat::UINT argument_error = 0;
  const HRESULT hr = handle->dispatch->Invoke(*dispid, plat::GUID_NULL,
                                              plat::LOCALE_USER_DEFAULT,
                                              plat::DISPATCH_PROPERTYPUT, &params, nullptr,
                                              &exception, &argument_error);
  if (FAILED(hr)) {
    ThrowCallFailure(*handle, name, hr, exception);
  }
  duk_push_true(context);
  return 1;
}

duk_ret_t SetTrap(duk_context* context) { return CallNative(context, &SetTrapBody); }

duk_ret_t HasTrapBody(duk_context* context) {
  ControlHandle* handle = HandleOf(context, 0);
  const bool known = handle != nullptr && duk_is_string(context, 1) &&
                     !duk_is_symbol(context, 1) &&
                     LookUp(*handle, duk_get_string(context, 1)).has_value();
  duk_push_boolean(context, known);
  return 1;
}

duk_ret_t HasTrap(duk_context* context) { return CallNative(context, &HasTrapBody); }

duk_ret_t FinalizeControl(duk_context* context) {
  SessionOf(context).described_controls.erase(duk_get_heapptr(context, 0));
  duk_get_prop_string(context, 0, HIDDEN("handle"));
  auto* handle = static_cast<ControlHandle*>(duk_get_pointer(context, -1));
  duk_pop(context);
  duk_push_pointer(context, nullptr);
  duk_put_prop_string(context, 0, HIDDEN("handle"));
  delete handle;
  return 0;
}

duk_ret_t ControlToString(duk_context* context) {
  duk_push_string(context, "[object]");
  return 1;
}

duk_ret_t ActiveXObjectBody(duk_context* context) {
  if (!duk_is_constructor_call(context)) {
    throw ScriptError("ActiveXObject must be called with new", DUK_ERR_TYPE_ERROR);
  }
  duk_size_t length = 0;
  const char* text = duk_safe_to_lstring(context, 0, &length);
  const std::string class_name(text, length);
  ControlCreation created = CreateControlForPage(ScriptTextToUtf16(class_name),
                                                 SessionOf(context).url.Text());
  if (!created.object) {
    throw ScriptError("Automation server can't create object: " + created.error);
  }
  PushControlObject(context, created.object.get());
  return 1;
}

duk_ret_t ActiveXObject(duk_context* context) { return CallNative(context, &ActiveXObjectBody); }

bool ImplementsCategory(const plat::CLSID& clsid, const plat::CATID& category) {
  const std::string key = "CLSID\\" + plat::FormatGuid(clsid) + "\\Implemented Categories\\" +
                          plat::FormatGuid(category);
  plat::HKEY opened = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_CLASSES_ROOT, key.c_str(), 0, plat::KEY_READ, &opened) != 0) {
    return false;
  }
  plat::RegCloseKey(opened);
  return true;
}

}  // namespace

ControlCreation CreateControlForPage(const std::u16string& class_name,
                                     const std::string& page_url, ControlUse use) {
  ControlCreation created;
  const std::string shown = Utf16ToScriptText(class_name);
  plat::CLSID clsid = plat::GUID_NULL;
  if (class_name.empty() || FAILED(plat::CLSIDFromString(class_name.c_str(), &clsid))) {
    created.error = "class \"" + shown + "\" is not registered";
    return created;
  }
  if (!ImplementsCategory(clsid, plat::CATID_SafeForScripting)) {
    created.error = "class \"" + shown + "\" is not marked safe for scripting";
    return created;
  }
  if (use == ControlUse::Embedded &&
      !ImplementsCategory(clsid, plat::CATID_SafeForInitializing)) {
    created.error = "class \"" + shown + "\" is not marked safe for initializing";
    return created;
  }
  ComPtr<plat::IUnknown> object;
  HRESULT hr = plat::CoCreateInstance(clsid, nullptr,
                                      plat::CLSCTX_INPROC_SERVER | plat::CLSCTX_LOCAL_SERVER,
                                      plat::IID_IUnknown, object.ReceiveVoid());
  if (FAILED(hr)) {
    created.error = "class \"" + shown + "\" could not be created (" + plat::HresultText(hr) + ")";
    return created;
  }
  // The site comes before any call the page makes, as the browser sets it.
  ComPtr<plat::IObjectWithSiteUrl> site;
  if (SUCCEEDED(object.As(plat::IID_IObjectWithSiteUrl, &site))) {
    const std::u16string url = ScriptTextToUtf16(page_url);
    hr = site->SetSiteUrl(url.c_str());
    if (FAILED(hr)) {
      created.error = "class \"" + shown + "\" refused the page's site (" +
                      plat::HresultText(hr) + ")";
      return created;
    }
  }
  hr = object.As(plat::IID_IDispatch, &created.object);
  if (FAILED(hr)) {
    created.error = "class \"" + shown + "\" cannot be scripted (" + plat::HresultText(hr) + ")";
  }
  return created;
}

namespace {

// Defines key (on top of the stack, above its value or getter) on the object at target:
// configurable, so the set trap's invariant checks never refuse a put the control accepts, and
// not enumerable, as the trap's members were not.
void DefineHiddenMember(duk_context* context, duk_idx_t target, duk_uint_t value_flags) {
  duk_def_prop(context, target,
               value_flags | DUK_DEFPROP_HAVE_CONFIGURABLE | DUK_DEFPROP_CONFIGURABLE |
                   DUK_DEFPROP_HAVE_ENUMERABLE);
}

// The members of a described control as own properties of the proxy's target, made once: the
// engine finds them without calling a trap. A name is resolved as the get trap resolves it (the
// first member of that name, without regard to case), so each reads as before; other names fall
// to the target's prototype, Object.prototype, as the get trap's cache of method objects did.
void DefineDescribedMembers(duk_context* context, duk_idx_t target, ControlHandle& handle) {
  target = duk_normalize_index(context, target);
  for (const plat::MemberDescription& member : handle.description->members) {
    if (handle.methods.count(member.name) != 0 || handle.getters.count(member.name) != 0) {
      continue;
    }
    std::optional<DISPID> dispid = LookUp(handle, member.name);
    if (!dispid) {
      continue;
    }
    duk_push_lstring(context, member.name.data(), member.name.size());
    if (ShapeOf(handle, *dispid) == MemberShape::Method) {
      PushMethodObject(context, target, handle, member.name, *dispid);
      DefineHiddenMember(context, target,
                         DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_WRITABLE |
                             DUK_DEFPROP_WRITABLE);
    } else {
      MethodEntry& getter = handle.getters[member.name];
      getter = MethodEntry{&handle, *dispid, false, member.name};
      PushMemberFunction(context, target, &PropertyGetter, 0, &getter);
      DefineHiddenMember(context, target, DUK_DEFPROP_HAVE_GETTER);
    }
  }
}

// Makes word read as the described member it names without regard to case (the first such
// member, as LookUp finds it): the same method object, or a getter of the same property.
void DefineAlias(duk_context* context, duk_idx_t target, ControlHandle& handle,
                 const std::string& word) {
  if (handle.methods.count(word) != 0 || handle.getters.count(word) != 0 ||
      handle.aliases.count(word) != 0) {
    return;
  }
  for (const plat::MemberDescription& member : handle.description->members) {
    if (!plat::GbkEqualsNoCase(member.name, word)) {
      continue;
    }
    target = duk_normalize_index(context, target);
    duk_push_lstring(context, word.data(), word.size());
    auto method = handle.methods.find(member.name);
    if (method != handle.methods.end()) {
      duk_get_prop_lstring(context, target, member.name.data(), member.name.size());
      DefineHiddenMember(context, target,
                         DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_WRITABLE |
                             DUK_DEFPROP_WRITABLE);
    } else if (handle.getters.count(member.name) != 0) {
      PushMemberFunction(context, target, &PropertyGetter, 0, &handle.getters[member.name]);
      DefineHiddenMember(context, target, DUK_DEFPROP_HAVE_GETTER);
    } else {
      duk_pop(context);
      return;
    }
    handle.aliases.insert(word);
    return;
  }
}

}  // namespace

void NoteScriptWords(duk_context* context, const std::string& source) {
  PageSession& session = SessionOf(context);
  const auto starts = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
  };
  const auto continues = [&starts](char c) { return starts(c) || (c >= '0' && c <= '9'); };
  for (std::size_t i = 0; i < source.size();) {
    if (!starts(source[i]) || (i > 0 && continues(source[i - 1]))) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < source.size() && continues(source[end])) {
      ++end;
    }
    auto inserted = session.script_words.insert(source.substr(i, end - i));
    if (inserted.second) {
      for (void* target : session.described_controls) {
        duk_push_heapptr(context, target);
        if (ControlHandle* handle = HandleOf(context, -1)) {
          DefineAlias(context, -1, *handle, *inserted.first);
        }
        duk_pop(context);
      }
    }
    i = end;
  }
}

void PushControlObject(duk_context* context, IDispatch* object) {
  auto handle = std::make_unique<ControlHandle>();
  handle->dispatch = ComPtr<IDispatch>(object);
  handle->name = "object";
  plat::ITypeInfo* info = nullptr;
  if (SUCCEEDED(object->GetTypeInfo(0, plat::LOCALE_USER_DEFAULT, &info)) && info != nullptr) {
    handle->description = info->GetTypeDescription();
    handle->name = handle->description->name;
    info->Release();
  }
  ControlHandle* raw = handle.release();
  duk_push_object(context);  // the target
  duk_push_pointer(context, raw);
  duk_put_prop_string(context, -2, HIDDEN("handle"));
  duk_push_object(context);
  duk_put_prop_string(context, -2, HIDDEN("methods"));
  duk_push_c_function(context, &FinalizeControl, 1);
  duk_set_finalizer(context, -2);
  duk_push_global_stash(context);
  if (raw->description) {
    // Every read of a described member is then an ordinary property read of the target; the
    // proxy keeps only the set and has traps, so puts and "in" go through IDispatch as before.
    DefineDescribedMembers(context, -2, *raw);
    PageSession& session = SessionOf(context);
    for (const std::string& word : session.script_words) {
      DefineAlias(context, -2, *raw, word);
    }
    session.described_controls.insert(duk_get_heapptr(context, -2));
    duk_get_prop_string(context, -1, HIDDEN("describedControlHandler"));
  } else {
    duk_get_prop_string(context, -1, HIDDEN("controlHandler"));
  }
  duk_remove(context, -2);
  duk_push_proxy(context, 0);
  // Hidden keys bypass the traps, so the proxy itself carries the handle too: a control passed
  // back as an argument is recognised by it. The target, which the proxy keeps alive, owns it.
  duk_push_pointer(context, raw);
  duk_put_prop_string(context, -2, HIDDEN("handle"));
}

void InstallComBridge(duk_context* context) {
  duk_push_global_stash(context);
  duk_push_object(context);
  duk_push_c_function(context, &GetTrap, 3);
  duk_put_prop_string(context, -2, "get");
  duk_push_c_function(context, &SetTrap, 4);
  duk_put_prop_string(context, -2, "set");
  duk_push_c_function(context, &HasTrap, 2);
  duk_put_prop_string(context, -2, "has");
  duk_put_prop_string(context, -2, HIDDEN("controlHandler"));
  // Described controls: no get trap, and no prototype, so a read that finds its member on the
  // target costs one failed look-up of "get" here.
  duk_push_bare_object(context);
  duk_push_c_function(context, &SetTrap, 4);
  duk_put_prop_string(context, -2, "set");
  duk_push_c_function(context, &HasTrap, 2);
  duk_put_prop_string(context, -2, "has");
  duk_put_prop_string(context, -2, HIDDEN("describedControlHandler"));
  duk_pop(context);

  duk_push_c_function(context, &ControlToString, 0);
  duk_put_global_string(context, HIDDEN("controlToString"));
  duk_push_c_function(context, &ActiveXObject, 1);
  duk_put_global_string(context, "ActiveXObject");

  duk_push_object(context);
  duk_push_array(context);
  duk_put_prop_string(context, -2, "outValues");
  duk_dup(context, -1);
  duk_put_global_string(context, "PageHost");
  duk_push_global_stash(context);
  duk_swap_top(context, -2);
  duk_put_prop_string(context, -2, HIDDEN("pagehost"));
  duk_pop(context);
}

}  // namespace pagehost
