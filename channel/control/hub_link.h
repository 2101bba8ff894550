// The channel's two objects in the hub Kestrin.exe: one Kestrin.Vexa for the identity calls and
// one Kestrin.JabberMainDll for messaging. The hub is another process, so its interfaces reach
// this one as the marshaller's IDispatch; calls go by the DISPIDs of the hub's own tables,
// never through a hand-written vtable proxy.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace vexaclient {

class HubLink {
 public:
  HubLink() = default;
  HubLink(const HubLink&) = delete;
  HubLink& operator=(const HubLink&) = delete;

  // Creates the hub's JabberMainDll (any server context, so COM starts the hub when none
  // runs), first letting go of a reference held from before. The creation's HRESULT; on failure
  // no reference is held.
  plat::HRESULT CreateJabber();
  // The same for the hub's Vexa.
  plat::HRESULT CreateVexa();
  void ReleaseJabber() { m_jabber = nullptr; }
  void ReleaseVexa() { m_vexa = nullptr; }

  bool has_vexa() const { return static_cast<bool>(m_vexa); }
  bool has_jabber() const { return static_cast<bool>(m_jabber); }

  // Calls the IVexa method member with args in declaration order, each passed by reference
  // (the hub's [out] values replace what they point to). A null arg gets a scratch holder whose
  // content is dropped. result receives the method's [retval] when it has one (null: none
  // wanted). E_POINTER without a Vexa reference, DISP_E_UNKNOWNNAME for a name IVexa lacks;
  // otherwise the method's HRESULT (S_FALSE included) or the call's failure.
  plat::HRESULT CallVexa(const char* member, std::initializer_list<plat::VARIANT*> args,
                         plat::VARIANT* result = nullptr);
  // Calls the IJabberMainDll method member with GBK texts as its BSTR arguments, in order.
  // E_POINTER without a JabberMainDll reference.
  plat::HRESULT CallJabber(const char* member, std::initializer_list<std::string> texts);

 private:
  plat::ComPtr<plat::IDispatch> m_vexa;
  plat::ComPtr<plat::IDispatch> m_jabber;
};

}  // namespace vexaclient
