#pragma once

#include <string_view>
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

// Decodes the BMP file held in `file`: the headers read_bmp_layout accepts,
// 1-, 4- and 8-bit palettes (RLE8 and RLE4 included), 16 and 32 bits with
// fixed layouts or bit fields, and 24 bits. Every read stays inside `file`.
// Throws std::runtime_error for a header it refuses, pixel data that ends
// early or lies outside the file, and an image of more than
// MAX_IMAGE_PIXELS pixels.
BmpPixels decode_bmp_pixels(std::string_view file);

}  // namespace razorezi
