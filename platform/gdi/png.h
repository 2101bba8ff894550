// PNG files of rasters, so a person (or a test) can look at what was drawn. Host paths: these are
// diagnostics outside any emulated machine.
#pragma once

#include <memory>
#include <string>

#include "platform/base/status.h"
#include "platform/gdi/raster.h"

namespace plat {

// Writes raster as an 8-bit RGB PNG at host_path (replacing it). The text records are not written.
// Fails (kErrorWriteFault) when the file cannot be written or the raster is empty.
Status WriteRasterPng(const Raster& raster, const std::string& host_path);

// Reads any PNG libpng can decode as RGB (alpha dropped); kErrorInvalidData when it is not one.
Result<std::shared_ptr<Raster>> ReadRasterPng(const std::string& host_path);

}  // namespace plat
