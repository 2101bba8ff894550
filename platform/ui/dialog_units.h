// Dialog units to pixels. Every dialog of the machine uses the dialog font (platform/gdi/gdi.h),
// so its base units are that font's character width and line height: four horizontal units are
// one character, eight vertical units one line.
#pragma once

#include "platform/gdi/gdi.h"

namespace plat {

constexpr int DialogUnitsToPixelsX(int units) { return units * kDialogFontCharWidth / 4; }
constexpr int DialogUnitsToPixelsY(int units) { return units * kDialogFontHeight / 8; }

}  // namespace plat
