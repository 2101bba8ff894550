// The identity service of this process: the one GlobalState that the identity control, its
// dialogs and wizards (and every other caller of the typed client, identity_client.h) work on.
#pragma once

#include "identity/core/global_state.h"

namespace vexa {

// The process's identity state, made on the first call with IdentityCommandSets() registered.
// This function owns it and never destroys it: at process exit the machine it was built on may
// already be gone, and the single-instance flag vanishes with the process anyway. Thread safety
// is GlobalState's: one thread at a time.
GlobalState& IdentityService();

// For tests: IdentityService().ResetForTesting(), then IdentityCommandSets() registered again, so
// a test that put stub command sets on the service leaves the real ones for the next. Call it
// while the machine the state was built on is still current.
void ResetIdentityServiceForTesting();

}  // namespace vexa
