#include "images/facts/bmp_header.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "images/facts/byte_order.hpp"
#include "images/facts/raster_format.hpp"
#include "images/facts/raster_header.hpp"

namespace razorezi {

namespace {

constexpr std::uint64_t FILE_HEADER = 14;
constexpr std::uint64_t MAX_PALETTE = 1 << 16;
// ImageMagick (Q16) keeps four 16-bit channels per pixel, and the image
// library copies its up to four 8-bit bands out of them (measured: 851 MiB for
// an 8000 x 8000 BMP of 183 MiB); the bytes of the file are held beside them.
constexpr int MAGICK_PIXEL_BYTES = 8 + 4;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

struct InfoHeader {
    std::uint32_t size = 0;
    int bits = 0;
    std::uint32_t compression = BMP_RGB;
    std::uint64_t palette_entries = 0;
    std::uint64_t palette_entry_bytes = 4;
    std::uint64_t profile_end = 0;  // an embedded profile (V5 headers) may follow the pixels
    bool top_down = false;
    BmpMasks masks;
};

bool bit_fields(std::uint32_t compression) {
    return compression == BMP_BITFIELDS || compression == BMP_ALPHA_BITFIELDS;
}

// Masks inside the info header: from byte 40 of the version 2 to 5 headers
// (the 64-byte OS/2 header holds other fields there). The alpha mask counts
// whatever the compression; the colour masks only for bit fields.
BmpMasks masks_in_header(const std::string& head, std::uint32_t compression) {
    BmpMasks masks;
    if (head.size() < 52 || head.size() == 64) return masks;
    if (bit_fields(compression)) masks = {le32(head, 40), le32(head, 44), le32(head, 48), 0};
    if (head.size() >= 56) masks.alpha = le32(head, 52);
    return masks;
}

InfoHeader parse_info(const ByteSource& source) {
    InfoHeader info;
    info.size = le32(read_exact(source, FILE_HEADER, 4), 0);
    if (info.size == 12) {  // OS/2 core header: no compression, 3-byte palette entries
        info.bits = static_cast<int>(le16(read_exact(source, FILE_HEADER + 10, 2), 0));
        info.palette_entry_bytes = 3;
        info.palette_entries = info.bits <= 8 ? std::uint64_t{1} << info.bits : 0;
        return info;
    }
    if (info.size != 40 && info.size != 52 && info.size != 56 && info.size != 64 && info.size != 108 && info.size != 124)
        fail("unsupported BMP header (" + std::to_string(info.size) + " bytes)");
    const std::string head = read_exact(source, FILE_HEADER, info.size);
    info.bits = static_cast<int>(le16(head, 14));
    info.compression = le32(head, 16);
    info.top_down = le32_signed(head, 8) < 0;
    info.masks = masks_in_header(head, info.compression);
    const std::uint32_t used = le32(head, 32);
    info.palette_entries = info.bits <= 8 && used == 0 ? std::uint64_t{1} << info.bits : used;
    if (info.size == 124 && le32(head, 56) == 0x4D424544)  // 'MBED': profile data at an offset from the info header
        info.profile_end = FILE_HEADER + std::uint64_t{le32(head, 112)} + le32(head, 116);
    return info;
}

void check_coding(const InfoHeader& info) {
    const int b = info.bits;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        fail("unsupported BMP bit count " + std::to_string(b));
    const auto c = info.compression;
    const bool ok = c == BMP_RGB || (c == BMP_RLE8 && b == 8) || (c == BMP_RLE4 && b == 4) ||
                    (bit_fields(c) && (b == 16 || b == 32) && info.size != 64);
    if (!ok) fail("unsupported BMP compression " + std::to_string(c));
    if (info.palette_entries > MAX_PALETTE) fail("BMP palette too large");
}

std::uint64_t mask_bytes(const InfoHeader& info) {
    if (info.size != 40) return 0;  // larger headers hold the masks themselves
    if (info.compression == BMP_BITFIELDS) return 12;
    if (info.compression == BMP_ALPHA_BITFIELDS) return 16;
    return 0;
}

// Masks stored after a 40-byte info header.
BmpMasks masks_after_header(const ByteSource& source, const InfoHeader& info) {
    const std::uint64_t bytes = mask_bytes(info);
    if (bytes == 0) return info.masks;
    const std::string stored = read_exact(source, FILE_HEADER + info.size, bytes);
    return {le32(stored, 0), le32(stored, 4), le32(stored, 8), bytes == 16 ? le32(stored, 12) : 0};
}

// The pixel data: rows padded to 4 bytes; RLE at worst two bytes per pixel
// plus an end-of-line code per row and the end-of-bitmap code.
std::uint64_t pixel_bytes(const InfoHeader& info, std::uint64_t width, std::uint64_t height) {
    if (info.compression == BMP_RLE8 || info.compression == BMP_RLE4) return (2 * width + 2) * height + 2;
    return (width * static_cast<std::uint64_t>(info.bits) + 31) / 32 * 4 * height;
}

}  // namespace

BmpLayout read_bmp_layout(const ByteSource& source) {
    const std::string head = read_exact(source, 0, FILE_HEADER + 12);
    const auto declared = bmp_declared_size(head);
    const InfoHeader info = parse_info(source);
    check_coding(info);
    const bool negative_width = info.size != 12 && le32_signed(head, 18) < 0;  // only heights may be negative
    if (negative_width || declared->width <= 0 || declared->height <= 0 || declared->width > (1 << 30) ||
        declared->height > (1 << 30))
        fail("bad BMP size");
    BmpLayout layout{.width = declared->width,
                     .height = declared->height,
                     .bits_per_pixel = info.bits,
                     .top_down = info.top_down,
                     .compression = info.compression,
                     .pixel_offset = le32(head, 10),
                     .palette_offset = FILE_HEADER + info.size + mask_bytes(info),
                     .palette_entries = info.palette_entries,
                     .palette_entry_bytes = static_cast<int>(info.palette_entry_bytes),
                     .masks = masks_after_header(source, info)};
    const std::uint64_t header_end = layout.palette_offset + info.palette_entries * info.palette_entry_bytes;
    const std::uint64_t data_start = std::max(layout.pixel_offset, header_end);
    const auto pixels = pixel_bytes(info, static_cast<std::uint64_t>(layout.width), static_cast<std::uint64_t>(layout.height));
    layout.end = std::max(data_start + pixels, info.profile_end);
    if (source.size() > layout.end + BMP_TRAILING_SLACK)
        fail("BMP file larger than its header implies (" + std::to_string(source.size()) + " bytes, at most " +
             std::to_string(layout.end) + " expected)");
    return layout;
}

ImageFacts read_bmp_facts(const ByteSource& source) {
    const BmpLayout layout = read_bmp_layout(source);
    ImageFacts facts;
    facts.width = layout.width;
    facts.height = layout.height;
    facts.bytes_per_pixel = MAGICK_PIXEL_BYTES;
    facts.whole_image = true;
    facts.fixed_bytes = std::min(source.size(), layout.end);
    return facts;
}

}  // namespace razorezi
