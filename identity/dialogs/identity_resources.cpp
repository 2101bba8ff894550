/*
 * A function-local static builds the resource module once, on first call. It is never deleted, and
 * it holds both the dialog and wizard templates.
 */
#include "identity/dialogs/identity_resources.h"

namespace vexa {

const plat::ResourceModule& IdentityResources() {
  static const plat::ResourceModule* module = [] {
    auto* made = new plat::ResourceModule("identity");
    AddDialogResources(*made);
    AddWizardResources(*made);
    return made;
  }();
  return *module;
}

}  // namespace vexa
