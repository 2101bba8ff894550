// VEXAServer: the stateless automation object of VEXA.dll for hosts that receive what the
// identity control signed. It uses neither the process's identity state nor the user store.
#pragma once

#include "platform/com/unknown.h"

namespace vexa {

// The class creator of the library's object map: a new VEXAServer counted in the module's lock.
// CLASS_E_NOAGGREGATION for an outer object.
plat::HRESULT CreateVexaServer(plat::IUnknown* outer, plat::REFIID iid, void** object);

}  // namespace vexa
