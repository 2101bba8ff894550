// CVexa: the hub's identity class. Every object forwards to the one CertAdmin the hub made in
// its own process, so all browser windows share one login state; it adds only the counter that
// lets one successful VEXAInitialize through and answers later ones itself, and an InvokeFunc
// that is not forwarded.
#pragma once

#include "hub/exe_module.h"
#include "interfaces/cert_admin_interface.h"
#include "platform/com/unknown.h"

namespace kestrin {

// The process-wide state every CVexa shares; lives as long as the server. Apartment thread
// only (calls are served one at a time), so nothing here is locked.
struct VexaShared {
  // The hub's one CertAdmin; null when it could not be made.
  plat::ComPtr<vexa::ICertAdmin> m_pCertAdmin;
  // Initialisations that succeeded since start or since the last VEXAUninitialize (0 or 1).
  plat::LONG m_nInitCount = 0;
};

// A new CVexa counted in module's lock for as long as it lives. CLASS_E_NOAGGREGATION for an
// outer object: the class is served only to other processes, which cannot aggregate it.
plat::HRESULT CreateVexa(CExeModule& module, VexaShared& shared, plat::IUnknown* outer,
                         plat::REFIID iid, void** object);

}  // namespace kestrin
