#pragma once

#include <cstdint>

#include "images/facts/byte_source.hpp"

namespace razorezi {

// The compression field of the info header (the codings read here).
enum BmpCompression : std::uint32_t {
    BMP_RGB = 0,
    BMP_RLE8 = 1,
    BMP_RLE4 = 2,
    BMP_BITFIELDS = 3,
    BMP_ALPHA_BITFIELDS = 6,
};

// Channel masks of a 16- or 32-bit pixel, as the file stores them; zero when absent.
struct BmpMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
};

// A BMP file as its headers describe it.
struct BmpLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows, whichever way they are stored
    int bits_per_pixel = 0;
    std::uint64_t end = 0;  // where the pixel data (or an embedded colour profile) ends at the latest
    bool top_down = false;  // the first stored row is the top one (a negative height)
    std::uint32_t compression = BMP_RGB;
    std::uint64_t pixel_offset = 0;    // where the pixel data starts, as the file header says
    std::uint64_t palette_offset = 0;  // past the info header and any masks that follow it
    std::uint64_t palette_entries = 0; // as declared (all a pixel can name when the header says 0)
    int palette_entry_bytes = 4;       // blue, green, red and an unused byte; 3 in a core header
    // The bit fields of a BI_BITFIELDS file (red, green, blue; alpha too for
    // BI_ALPHABITFIELDS and headers of 56 bytes and more), and the alpha mask
    // of such a header whatever the compression.
    BmpMasks masks;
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
