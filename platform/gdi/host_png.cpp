// PNG export and import of rasters through libpng's simplified API, on host files.
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/gdi/png.h"

namespace plat {

Status WriteRasterPng(const Raster& raster, const std::string& host_path) {
  if (raster.width() == 0 || raster.height() == 0) {
    return Status::Error(kErrorWriteFault, "write PNG " + host_path + ": empty raster");
  }
  std::vector<png_byte> rows(static_cast<std::size_t>(raster.width()) *
                             static_cast<std::size_t>(raster.height()) * 3);
  std::size_t at = 0;
  for (int y = 0; y < raster.height(); ++y) {
    for (int x = 0; x < raster.width(); ++x) {
      const COLORREF c = raster.Pixel(x, y);
      rows[at++] = GetRValue(c);
      rows[at++] = GetGValue(c);
      rows[at++] = GetBValue(c);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(raster.width());
  image.height = static_cast<png_uint_32>(raster.height());
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, host_path.c_str(), 0, rows.data(), 0, nullptr) == 0) {
    const std::string message = image.message;
    png_image_free(&image);
    return Status::Error(kErrorWriteFault, "write PNG " + host_path + ": " + message);
  }
  return Status::Ok();
}

Result<std::shared_ptr<Raster>> ReadRasterPng(const std::string& host_path) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, host_path.c_str()) == 0) {
    const std::string message = image.message;
    png_image_free(&image);
    return Status::Error(kErrorInvalidData, "read PNG " + host_path + ": " + message);
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rows(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr) == 0) {
    const std::string message = image.message;
    png_image_free(&image);
    return Status::Error(kErrorInvalidData, "read PNG " + host_path + ": " + message);
  }
  auto raster = std::make_shared<Raster>(static_cast<int>(image.width),
                                         static_cast<int>(image.height));
  std::size_t at = 0;
  for (int y = 0; y < raster->height(); ++y) {
    for (int x = 0; x < raster->width(); ++x) {
      raster->SetPixel(x, y, RGB(rows[at], rows[at + 1], rows[at + 2]));
      at += 3;
    }
  }
  return raster;
}

}  // namespace plat
