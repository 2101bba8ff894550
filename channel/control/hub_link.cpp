// Calls into the hub by DISPID, with the arguments reversed into DISPPARAMS as IDispatch wants.
#include "channel/control/hub_link.h"

#include <vector>

#include "interfaces/kestrin_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"

namespace vexaclient {
namespace {

// Create resets *object first, which drops a reference left from an earlier creation and leaves
// the pointer empty if CoCreateInstance fails. The creation's HRESULT is returned unchanged.
plat::HRESULT Create(const plat::CLSID& clsid, const plat::IID& iid,
                     plat::ComPtr<plat::IDispatch>* object) {
  *object = nullptr;
  // Whether the class comes back in-process or as a proxy, the pointer asked for is a dual
  // interface, so it is an IDispatch as well.
  return plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_ALL, iid, object->ReceiveVoid());
}

// Invoke looks up member in the table's description to get a DISPID, then calls it as a method
// with positional arguments only. reversed must already hold the arguments last-first, as
// DISPPARAMS.rgvarg expects. A missing object or an unknown name returns before any call reaches
// the hub.
plat::HRESULT Invoke(plat::IDispatch* object, const plat::DispatchTable& table,
                     const char* member, std::vector<plat::VARIANT>* reversed,
                     plat::VARIANT* result) {
  if (object == nullptr) {
    return plat::E_POINTER;
  }
  const plat::DISPID dispid = table.description.FindName(std::string_view(member));
  if (dispid == plat::DISPID_UNKNOWN) {
    return plat::DISP_E_UNKNOWNNAME;
  }
  // An empty argument list passes a null rgvarg with a count of 0 instead of the data() of an
  // empty vector. No named arguments are given.
  plat::DISPPARAMS params{reversed->empty() ? nullptr : reversed->data(), nullptr,
                          static_cast<plat::UINT>(reversed->size()), 0};
  // IDispatch::Invoke requires GUID_NULL as its riid. No exception info or argument-error index is
  // requested, so a failure comes back as its HRESULT alone.
  return object->Invoke(dispid, plat::GUID_NULL, plat::LOCALE_USER_DEFAULT,
                        plat::DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

}  // namespace

plat::HRESULT HubLink::CreateJabber() {
  return Create(kestrin::CLSID_JabberMainDll, kestrin::IID_IJabberMainDll, &m_jabber);
}

plat::HRESULT HubLink::CreateVexa() {
  return Create(kestrin::CLSID_Vexa, kestrin::IID_IVexa, &m_vexa);
}

plat::HRESULT HubLink::CallVexa(const char* member, std::initializer_list<plat::VARIANT*> args,
                                plat::VARIANT* result) {
  std::vector<plat::Variant> scratch(args.size());
  std::vector<plat::VARIANT> reversed;
  reversed.reserve(args.size());
  // index counts down in step with the reverse iterator, so scratch[index] matches the argument's
  // declaration position. For example, args {a, nullptr, c} become reversed {c, &scratch[1], a}.
  std::size_t index = args.size();
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) {
    --index;
    plat::VARIANT reference;
    plat::VariantInit(&reference);
    // A VT_BYREF|VT_VARIANT reference lets the callee write [out] values into the caller's
    // VARIANT. The reference owns nothing, so copying it into reversed needs no clearing.
    reference.vt = plat::VT_BYREF | plat::VT_VARIANT;
    reference.pvarVal = *it != nullptr ? *it : scratch[index].get();
    reversed.push_back(reference);
  }
  return Invoke(m_vexa.get(), kestrin::VexaDispatchTable(), member, &reversed, result);
}

// values owns one BSTR Variant per text for the whole call. No result is asked for.
plat::HRESULT HubLink::CallJabber(const char* member, std::initializer_list<std::string> texts) {
  std::vector<plat::Variant> values;
  values.reserve(texts.size());
  for (const std::string& text : texts) {
    values.push_back(plat::Variant::FromGbk(text));
  }
  std::vector<plat::VARIANT> reversed;
  reversed.reserve(values.size());
  // Never VariantClear the entries of reversed: they share the BSTRs that values frees.
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    reversed.push_back(**it);  // shallow: the BSTRs stay owned by values
  }
  return Invoke(m_jabber.get(), kestrin::JabberMainDllDispatchTable(), member, &reversed,
                nullptr);
}

}  // namespace vexaclient
