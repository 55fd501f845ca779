#pragma once

// Whole BMP files made byte by byte, pixels included, for the decoder's tests.

#include <cstdint>
#include <string>
#include <vector>

#include "image_headers.hpp"

namespace razorezi::test_bmp {

using test_headers::le;

struct BmpFile {
    int bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t info_size = 40;
    bool top_down = false;
    std::vector<std::uint32_t> palette{};  // 0xRRGGBB, stored as blue, green, red (and a zero byte unless core)
    std::uint32_t colours_used = 0;
    // A 40-byte header is followed by them; larger headers hold them from their byte 40.
    std::vector<std::uint32_t> masks{};
    // Stored values, rows from the top: palette indices, or the little-endian
    // value of a 16-, 24- or 32-bit pixel (24 bits: 0xRRGGBB).
    std::vector<std::vector<std::uint32_t>> rows{};
    // Stored as they are instead of `rows` when not empty (RLE); then the size is this.
    std::string encoded{};
    int width = 0;
    int height = 0;
};

// Rows packed as stored: bottom row first unless top-down, indices of fewer
// than 8 bits from the high bits of each byte, each row padded to 4 bytes.
inline std::string packed_rows(const BmpFile& f) {
    std::string data;
    const int height = static_cast<int>(f.rows.size());
    for (int stored = 0; stored < height; ++stored) {
        const auto& row = f.rows[static_cast<std::size_t>(f.top_down ? stored : height - 1 - stored)];
        std::string bytes;
        if (f.bits < 8) {
            bytes.assign((row.size() * static_cast<std::size_t>(f.bits) + 7) / 8, '\0');
            for (std::size_t x = 0; x < row.size(); ++x) {
                const std::size_t bit = x * static_cast<std::size_t>(f.bits);
                bytes[bit / 8] = static_cast<char>(static_cast<unsigned char>(bytes[bit / 8]) |
                                                   row[x] << (8 - f.bits - static_cast<int>(bit % 8)));
            }
        } else {
            for (const std::uint32_t value : row) bytes += le(value, f.bits / 8);
        }
        bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
        data += bytes;
    }
    return data;
}

inline std::string info_header(const BmpFile& f, int width, int height, std::size_t pixel_bytes) {
    if (f.info_size == 12) return le(12, 4) + le(width, 2) + le(height, 2) + le(1, 2) + le(f.bits, 2);
    const std::int32_t stored_height = f.top_down ? -height : height;
    std::string info = le(f.info_size, 4) + le(static_cast<std::uint32_t>(width), 4) +
                       le(static_cast<std::uint32_t>(stored_height), 4) + le(1, 2) + le(f.bits, 2) +
                       le(f.compression, 4) + le(pixel_bytes, 4) + le(2835, 4) + le(2835, 4) +
                       le(f.colours_used, 4) + le(0, 4);
    if (f.info_size > 40)
        for (const std::uint32_t mask : f.masks) info += le(mask, 4);
    info.resize(f.info_size, '\0');
    return info;
}

inline std::string bmp_file(const BmpFile& f) {
    const int width = f.rows.empty() ? f.width : static_cast<int>(f.rows[0].size());
    const int height = f.rows.empty() ? f.height : static_cast<int>(f.rows.size());
    std::string tables;
    if (f.info_size == 40)
        for (const std::uint32_t mask : f.masks) tables += le(mask, 4);
    for (const std::uint32_t colour : f.palette) tables += le(colour, f.info_size == 12 ? 3 : 4);
    const std::string pixels = f.encoded.empty() ? packed_rows(f) : f.encoded;
    const std::size_t offset = 14 + f.info_size + tables.size();
    return "BM" + le(offset + pixels.size(), 4) + le(0, 4) + le(offset, 4) +
           info_header(f, width, height, pixels.size()) + tables + pixels;
}

}  // namespace razorezi::test_bmp
