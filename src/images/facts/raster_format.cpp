/*
 * Recognises image formats by their leading signature bytes and reads the dimensions a BMP header
 * declares. Both work on a prefix of the file already in memory and answer nullopt instead of
 * throwing.
 */
#include "images/facts/raster_format.hpp"

#include <cstdlib>

namespace razorezi {

namespace {

// substr clamps to the text's end, so a text shorter than the prefix compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::int32_t little_endian_i32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<RasterFormat> sniff_raster_format(std::string_view head) {
    using namespace std::string_view_literals;
    if (starts_with(head, "\xff\xd8\xff"sv)) return RasterFormat::jpeg;
    if (starts_with(head, "\x89PNG\r\n\x1a\n"sv)) return RasterFormat::png;
    if (starts_with(head, "GIF87a"sv) || starts_with(head, "GIF89a"sv)) return RasterFormat::gif;
    // RIFF is a container shared with other formats, so the type at offset 8 decides; the length
    // test comes first because substr throws when it starts past the end.
    if (starts_with(head, "RIFF"sv) && head.size() >= 12 && head.substr(8, 4) == "WEBP"sv) return RasterFormat::webp;
    // The sv suffix keeps the zero byte in the signature; as a plain C string, "MM\0*" would end
    // after "MM".
    if (starts_with(head, "II*\0"sv) || starts_with(head, "MM\0*"sv) || starts_with(head, "II+\0"sv) ||
        starts_with(head, "MM\0+"sv))
        return RasterFormat::tiff;
    if (starts_with(head, "BM"sv)) return RasterFormat::bmp;
    return std::nullopt;
}

std::optional<PixelSize> bmp_declared_size(std::string_view head) {
    // BITMAPFILEHEADER (14 bytes), then the info header's size, width, height.
    if (head.size() < 26) return std::nullopt;
    const std::int32_t info_size = little_endian_i32(head, 14);
    // The size field selects the layout: the 16-bit fields sit at 18 and 20, the 32-bit ones at 18
    // and 22, which ends at the 26 bytes required above.
    if (info_size == 12) {  // OS/2 core header: 16-bit unsigned width and height
        const auto u16 = [&](std::size_t at) {
            return static_cast<std::int64_t>(static_cast<unsigned char>(head[at]) |
                                             (static_cast<unsigned char>(head[at + 1]) << 8));
        };
        return PixelSize{u16(18), u16(20)};
    }
    // Widening before taking the absolute value keeps -2^31 representable, as 2147483648.
    return PixelSize{std::llabs(static_cast<long long>(little_endian_i32(head, 18))),
                     std::llabs(static_cast<long long>(little_endian_i32(head, 22)))};
}

}  // namespace razorezi
