#pragma once

#include <vips/vips8>

#include <cstdint>

#include "platform/native_file.hpp"
#include "store/raster_format.hpp"

namespace razorezi {

// Opens the image in `file` with the one decoder of its format, for sequential
// reading, shrinking on load by `shrink` (JPEG, WebP). A BMP goes through
// ImageMagick from memory, so that no file name can steer it to another of its
// coders: its first `bmp_bytes` bytes are read once into the buffer the
// decoder keeps. Pixels are decoded only when the result is used.
vips::VImage open_image(platform::NativeFile file, RasterFormat format, int shrink, std::uint64_t bmp_bytes);

}  // namespace razorezi
