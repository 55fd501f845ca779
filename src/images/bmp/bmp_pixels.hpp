#pragma once

#include <string_view>

#include "images/bmp/bmp_image.hpp"
#include "images/facts/decode_time_limit.hpp"

namespace razorezi {

// Decodes the BMP file held in `file`: the headers read_bmp_layout accepts,
// 1-, 4- and 8-bit palettes (RLE8 and RLE4 included), 16 and 32 bits with
// fixed layouts or bit fields, and 24 bits. Every read stays inside `file`.
// Throws std::runtime_error for a header it refuses, pixel data that ends
// early or lies outside the file, and an image of more than
// MAX_IMAGE_PIXELS pixels; DecodeTimedOut once `limit` has passed.
BmpPixels decode_bmp_pixels(std::string_view file, const DecodeTimeLimit& limit);

}  // namespace razorezi
