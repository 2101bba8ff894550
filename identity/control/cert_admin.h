// CertAdmin: the identity control of VEXA.dll, the COM face of the process's identity service
// (ICertAdmin, interfaces/cert_admin_interface.h). It holds no data of the service: every
// method works on the process-wide state through the commands, or opens a dialog or wizard on
// the caller's thread. Registered as safe for scripting, it serves pages only from the allowed
// portal sites.
#pragma once

#include "platform/com/unknown.h"

namespace vexa {

// The class creator of the library's object map: a new CertAdmin counted in the module's lock.
// CLASS_E_NOAGGREGATION for an outer object.
plat::HRESULT CreateCertAdmin(plat::IUnknown* outer, plat::REFIID iid, void** object);

}  // namespace vexa
