// Dialog units to pixels, as MapDialogRect converts them: a horizontal unit is a quarter of the
// dialog font's average character width and a vertical unit an eighth of its height.
#pragma once

#include "platform/gdi/raster.h"
#include "platform/ui/dialog_template.h"

namespace plat {

// The rectangle units (left, top, right, bottom in dialog units of the template's font) in
// pixels. The suite's templates use 宋体, whose Latin glyphs are half as wide as its pixel
// height; the screen has 96 pixels per inch, so 9 point is 12 pixels high and 6 wide.
RECT MapDialogUnits(const DialogTemplate& dialog, const RECT& units);

}  // namespace plat
