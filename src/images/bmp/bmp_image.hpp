#pragma once

#include <vector>

namespace razorezi {

// A decoded BMP: rows from the top, each pixel red, green, blue and, for a
// file with an alpha channel, alpha; one byte each.
struct BmpPixels {
    int width = 0;
    int height = 0;
    int bands = 3;
    std::vector<unsigned char> data;
};

}  // namespace razorezi
