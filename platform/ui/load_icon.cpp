#include "platform/ui/load_icon.h"

#include <memory>

namespace plat {

HICON LoadIconResource(const ResourceModule& module, int id) {
  const IconResource* resource = module.FindIcon(id);
  if (resource == nullptr) {
    return nullptr;
  }
  auto image = std::make_shared<Raster>(resource->width, resource->height);
  image->Fill(RECT{0, 0, resource->width, resource->height}, resource->colour);
  // Nothing of the picture is transparent: a colour a picture never has marks it.
  constexpr COLORREF kNoTransparency = 0xFF000000;
  return CreateIconFromRaster(std::move(image), kNoTransparency);
}

}  // namespace plat
