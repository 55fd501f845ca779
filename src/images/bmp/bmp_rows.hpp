#pragma once

#include <string_view>

#include "images/bmp/bmp_canvas.hpp"
#include "images/bmp/bmp_colours.hpp"
#include "images/facts/bmp_header.hpp"
#include "images/facts/decode_time_limit.hpp"

namespace razorezi {

// Throws std::runtime_error unless `file` holds every uncompressed row the
// layout declares, each padded to 4 bytes from the layout's pixel offset
// (the last row may lack its padding).
void check_bmp_rows(std::string_view file, const BmpLayout& layout);

// Fills `canvas` from those rows, checked as above first; throws
// DecodeTimedOut once `limit` has passed.
void decode_bmp_rows(std::string_view file, const BmpLayout& layout, const BmpPalette& palette,
                     const BmpChannels& channels, BmpCanvas& canvas, const DecodeTimeLimit& limit);

}  // namespace razorezi
