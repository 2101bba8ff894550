// The identity library's dialog templates and bitmaps, as one resource module.
#pragma once

#include "platform/ui/dialog_template.h"

namespace vexa {

// Made on first use and kept for the life of the process (dialogs hold it by reference).
const plat::ResourceModule& IdentityResources();

// Each adds its own templates and bitmaps to the module.
void AddDialogResources(plat::ResourceModule& module);  // login and the small dialogs
void AddWizardResources(plat::ResourceModule& module);  // the export and import wizards

}  // namespace vexa
