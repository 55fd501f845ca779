#pragma once

#include <vips/vips8>

#include <string_view>

#include "images/facts/decode_time_limit.hpp"

namespace razorezi {

// The BMP file held in `file`, decoded at once by decode_bmp_pixels into an
// 8-bit sRGB image (RGBA when the file has an alpha channel) that owns its
// pixels. Throws like decode_bmp_pixels.
vips::VImage decode_bmp(std::string_view file, const DecodeTimeLimit& limit);

}  // namespace razorezi
