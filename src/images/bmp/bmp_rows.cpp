/*
 * Decodes uncompressed rows. The row shape computed from width and bit depth serves both the size
 * check and the loop, which cuts one row at a time out of the file, turns each pixel into a colour
 * and hands it to the canvas by stored row, leaving the vertical flip to the canvas.
 */
#include "images/bmp/bmp_rows.hpp"

#include <cstdint>
#include <stdexcept>

#include "images/facts/byte_order.hpp"

namespace razorezi {

namespace {

struct RowShape {
    std::uint64_t stride = 0;  // bytes from one row to the next
    std::uint64_t used = 0;    // bytes holding pixels, without the padding
};

// Far below where the row arithmetic could wrap: 2^30 pixels of 32 bits.
constexpr std::uint64_t MAX_ROW_PIXELS = std::uint64_t{1} << 30;

RowShape row_shape(std::uint64_t width, int bits) {
    if (width < 1 || width > MAX_ROW_PIXELS || bits < 1 || bits > 32) throw std::runtime_error("bad BMP row size");
    const std::uint64_t row_bits = width * static_cast<std::uint64_t>(bits);
    // Five pixels of 24 bits make 120 bits: 15 bytes used, stride 16.
    return {(row_bits + 31) / 32 * 4, (row_bits + 7) / 8};
}

// Refuses `rows` rows from `offset` that would end past `size` bytes.
void check_rows_fit(std::uint64_t offset, RowShape shape, std::uint64_t rows, std::uint64_t size) {
    // Three such rows need 2 * 16 + 15 = 47 bytes. With 47 available, (47 - 15) / 16 = 2 strides
    // fit, which is enough; with 46 only 1 fits and the file is refused.
    const std::uint64_t available = size > offset ? size - offset : 0;
    // (rows - 1) * stride + used <= available, without forming a product that could wrap.
    if (shape.used > available || (rows > 1 && (available - shape.used) / shape.stride < rows - 1))
        throw std::runtime_error("BMP pixel data cut short");
}

unsigned palette_index(std::string_view row, int x, int bits) {
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    const unsigned byte = byte_at(row, bit / 8);
    // For 4 bits and x = 3, bit is 12: byte 1, shift 8 - 4 - 4 = 0, so the low half. Only depths
    // that divide 8 work here, as an index must not straddle two bytes.
    const unsigned shift = 8 - static_cast<unsigned>(bits) - bit % 8;  // the leftmost pixel in the high bits
    return (byte >> shift) & ((1u << bits) - 1);
}

Rgba pixel_at(std::string_view row, int x, int bits, const BmpPalette& palette, const BmpChannels& channels) {
    const auto at = static_cast<std::size_t>(x);
    switch (bits) {
        case 16: return channels.colour(le16(row, 2 * at));
        // Stored as blue, green, red, hence the reversed offsets.
        case 24:
            return {static_cast<unsigned char>(byte_at(row, 3 * at + 2)),
                    static_cast<unsigned char>(byte_at(row, 3 * at + 1)),
                    static_cast<unsigned char>(byte_at(row, 3 * at)), 255};
        case 32: return channels.colour(le32(row, 4 * at));
        // Depths 1, 4 and 8; the header reader refuses others.
        default: return palette[palette_index(row, x, bits)];
    }
}

}  // namespace

void check_bmp_rows(std::string_view file, const BmpLayout& layout) {
    const RowShape shape = row_shape(static_cast<std::uint64_t>(layout.width), layout.bits_per_pixel);
    check_rows_fit(layout.pixel_offset, shape, static_cast<std::uint64_t>(layout.height), file.size());
}

void decode_bmp_rows(std::string_view file, const BmpLayout& layout, const BmpPalette& palette,
                     const BmpChannels& channels, BmpCanvas& canvas, const DecodeTimeLimit& limit) {
    // The canvas only asserts its coordinates, so a mismatch must stop here.
    if (canvas.width() != layout.width || canvas.height() != layout.height)
        throw std::logic_error("BMP canvas of another size than the layout");
    check_bmp_rows(file, layout);
    const int bits = layout.bits_per_pixel;
    const RowShape shape = row_shape(static_cast<std::uint64_t>(canvas.width()), bits);
    for (int stored_row = 0; stored_row < canvas.height(); ++stored_row) {
        limit.check();
        const std::uint64_t start = layout.pixel_offset + static_cast<std::uint64_t>(stored_row) * shape.stride;
        // Only the used bytes are taken, because the last row may end without padding.
        const std::string_view row = file.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(shape.used));
        for (int x = 0; x < canvas.width(); ++x) canvas.put(x, stored_row, pixel_at(row, x, bits, palette, channels));
    }
}

}  // namespace razorezi
