#pragma once

#include <cstdint>

#include "store/byte_source.hpp"

namespace razorezi {

// A BMP file as its headers describe it.
struct BmpLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows, whichever way they are stored
    int bits_per_pixel = 0;
    std::uint64_t end = 0;  // where the pixel data (or an embedded colour profile) ends at the latest
};

// Bytes a BMP file may carry past the end its headers imply (some writers pad
// to a block); anything more is not part of the image.
constexpr std::uint64_t BMP_TRAILING_SLACK = 4096;

// Reads the file and info headers: size, bit count, compression, palette and
// masks. Throws std::runtime_error for a header no BMP decoder accepts, and
// for a file larger than its headers imply: the pixel rows (each padded to
// 4 bytes; for RLE the worst-case encoding), palette, masks and any embedded
// colour profile, plus BMP_TRAILING_SLACK.
BmpLayout read_bmp_layout(const ByteSource& source);

}  // namespace razorezi
