// Dialog units to pixels, as MapDialogRect converts them: a horizontal unit is a quarter of the
// dialog font's average character width and a vertical unit an eighth of its height, rounded
// as MulDiv rounds (halves away from zero).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster.h"
#include "platform/ui/dialog_template.h"

namespace plat {

// The rectangle units (left, top, right, bottom in dialog units of the template's font) in
// pixels. The suite's templates use 宋体, whose Latin glyphs are half as wide as its pixel
// height; the screen has 96 pixels per inch, so 9 point is 12 pixels high and 6 wide.
RECT MapDialogUnits(const DialogTemplate& dialog, const RECT& units);

// The same for a dialog in the dialog font (platform/gdi/gdi.h), where no template is at hand.
constexpr int DialogUnitsToPixels(int units, int base, int per_base) {
  const int product = units * base;
  return product >= 0 ? (product + per_base / 2) / per_base : (product - per_base / 2) / per_base;
}
constexpr int DialogUnitsToPixelsX(int units) {
  return DialogUnitsToPixels(units, kDialogFontCharWidth, 4);
}
constexpr int DialogUnitsToPixelsY(int units) {
  return DialogUnitsToPixels(units, kDialogFontHeight, 8);
}

}  // namespace plat
