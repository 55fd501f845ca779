#pragma once

#include <string_view>

#include "images/bmp/bmp_canvas.hpp"
#include "images/bmp/bmp_colours.hpp"
#include "images/facts/decode_time_limit.hpp"

namespace razorezi {

// Fills `canvas` from run-length encoded pixels (`bits` 8 for RLE8, 4 for
// RLE4) that start at `data`'s first byte. Runs past the right edge are
// clipped; pixels the encoding skips stay black. Throws std::runtime_error
// when the data ends before the end-of-bitmap code or the last row, and
// DecodeTimedOut once `limit` has passed.
void decode_bmp_rle(std::string_view data, int bits, const BmpPalette& palette, BmpCanvas& canvas,
                    const DecodeTimeLimit& limit);

}  // namespace razorezi
