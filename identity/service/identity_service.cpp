#include "identity/service/identity_service.h"

#include "identity/commands/identity_commands.h"

namespace vexa {

GlobalState& IdentityService() {
  // Made once, even when the first calls race; never destroyed (see the header).
  static GlobalState* const state = [] {
    auto* made = new GlobalState();
    made->SetCommandSets(IdentityCommandSets());
    return made;
  }();
  return *state;
}

void ResetIdentityServiceForTesting() {
  GlobalState& state = IdentityService();
  state.ResetForTesting();
  state.SetCommandSets(IdentityCommandSets());
}

}  // namespace vexa
