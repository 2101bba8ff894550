// A class factory over a creator function: what an object map entry, a built-in class of the
// layer and a local server's registered class all hand out.
#pragma once

#include "platform/com/unknown.h"

namespace plat {

// Makes a new object and returns its interface iid in *object (NULL on failure). outer is the
// controlling object for aggregation, or NULL; a class that cannot be aggregated answers
// CLASS_E_NOAGGREGATION for a non-NULL outer.
using CreatorFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

// A new class factory (for iid: IUnknown or IClassFactory) whose CreateInstance calls creator
// and whose LockServer counts in server (may be NULL). The factory itself does not hold server's
// lock: a library whose only reference is a cached class object may still unload, as on Windows.
HRESULT CreateClassFactory(CreatorFunction creator, ServerLock* server, REFIID iid,
                           void** object);

}  // namespace plat
