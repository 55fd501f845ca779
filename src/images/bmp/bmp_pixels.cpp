/*
 * Turns a BMP held in memory into pixels, going from header to checks to painting. The layout read
 * first drives everything after it: size and offset are checked, the palette and channel masks are
 * built, and one of two decoders fills a shared canvas. The checks must come first, since the
 * later narrowing casts and the substr rely on them.
 */
#include "images/bmp/bmp_pixels.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "images/bmp/bmp_canvas.hpp"
#include "images/bmp/bmp_colours.hpp"
#include "images/facts/bmp_header.hpp"
#include "images/bmp/bmp_rle.hpp"
#include "images/bmp/bmp_rows.hpp"
#include "images/facts/byte_source.hpp"
#include "images/facts/decode_estimate.hpp"

namespace razorezi {

namespace {

// The layout bounds each side already; the decoder does not lean on that
// for the size of what it allocates.
void check_pixel_count(const BmpLayout& layout) {
    // With both sides at most 2^30 the product is at most 2^60, so it cannot overflow 64 bits; the
    // side tests must stay ahead of the multiplication.
    constexpr std::int64_t side_limit = std::int64_t{1} << 30;
    if (layout.width < 1 || layout.height < 1 || layout.width > side_limit || layout.height > side_limit ||
        layout.width * layout.height > MAX_IMAGE_PIXELS)
        throw std::runtime_error("BMP too large to decode (" + std::to_string(layout.width) + " x " +
                                 std::to_string(layout.height) + " pixels)");
}

// The pixel data must start past the headers, masks included, and inside the file.
void check_pixel_offset(const BmpLayout& layout, std::uint64_t size) {
    if (layout.pixel_offset < layout.palette_offset || layout.pixel_offset >= size)
        throw std::runtime_error("BMP pixel data offset " + std::to_string(layout.pixel_offset) +
                                 " inside the headers or past the end of the file");
}

bool run_length_encoded(const BmpLayout& layout) {
    return layout.compression == BMP_RLE8 || layout.compression == BMP_RLE4;
}

}  // namespace

BmpPixels decode_bmp_pixels(std::string_view file, const DecodeTimeLimit& limit) {
    const BmpLayout layout = read_bmp_layout(MemoryByteSource(file));
    check_pixel_count(layout);
    check_pixel_offset(layout, file.size());
    // Run-length data has no size computable from the layout, so its reader finds a premature end
    // while decoding.
    if (!run_length_encoded(layout)) check_bmp_rows(file, layout);  // before the canvas is allocated
    const BmpPalette palette(file, layout);
    const BmpChannels channels(layout);
    BmpCanvas canvas(static_cast<int>(layout.width), static_cast<int>(layout.height), channels.has_alpha() ? 4 : 3,
                     layout.top_down);
    // The offset was checked to be below the file size, so substr cannot throw.
    if (run_length_encoded(layout))
        decode_bmp_rle(file.substr(static_cast<std::size_t>(layout.pixel_offset)), layout.bits_per_pixel, palette,
                       canvas, limit);
    else
        decode_bmp_rows(file, layout, palette, channels, canvas, limit);
    return std::move(canvas).finish();
}

}  // namespace razorezi
