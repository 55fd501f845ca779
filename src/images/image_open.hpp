#pragma once

#include <vips/vips8>

#include <cstdint>

#include "platform/native_file.hpp"

#include "images/facts/decode_time_limit.hpp"
#include "images/facts/raster_format.hpp"

namespace razorezi {

// Opens the image in `fd` with the one decoder of its format, for sequential
// reading, shrinking on load by `shrink` (JPEG, WebP). Pixels are decoded only
// when the result is used, except for a BMP: its first `bmp_bytes` bytes are
// read once into memory and go through ImageMagick from there, so that no file
// name can steer it to another of its coders, or, where the image library has
// no ImageMagick, through decode_bmp at once, within `limit`.
vips::VImage open_image(platform::NativeFile fd, RasterFormat format, int shrink, std::uint64_t bmp_bytes,
                        const DecodeTimeLimit& limit);

}  // namespace razorezi
