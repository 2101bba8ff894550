// Icons of a library's resources as GDI icons (LoadImage with IMAGE_ICON).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/ui/dialog_template.h"

namespace plat {

// The icon resource id of module in its own size; nullptr when the module has none. The caller
// destroys it with DestroyIcon.
HICON LoadIconResource(const ResourceModule& module, int id);

}  // namespace plat
