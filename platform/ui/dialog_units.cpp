// The dialog font's base units and the rounding MapDialogRect does (MulDiv: halves away from
// zero), so a template converts to the sizes Windows gives it.
#include "platform/ui/dialog_units.h"

#include <cstdint>

namespace plat {
namespace {

constexpr int kPixelsPerInch = 96;
constexpr int kPointsPerInch = 72;

int MulDiv(int number, int numerator, int denominator) {
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const std::int64_t half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

RECT MapDialogUnits(const DialogTemplate& dialog, const RECT& units) {
  const int height = MulDiv(dialog.point_size, kPixelsPerInch, kPointsPerInch);
  const int width = (height + 1) / 2;
  return RECT{MulDiv(units.left, width, 4), MulDiv(units.top, height, 8),
              MulDiv(units.right, width, 4), MulDiv(units.bottom, height, 8)};
}

}  // namespace plat
