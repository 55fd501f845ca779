#include "images/facts/raster_header.hpp"

#include <stdexcept>
#include <string>

#include "images/facts/byte_order.hpp"
#include "images/facts/jpeg_header.hpp"

namespace razorezi {

namespace {

// The decoders' own working memory per output pixel, measured on 8000 x 8000
// images: a GIF decodes into an RGBA canvas (4.3 bytes a pixel in all); WebP
// into RGBA plus its YUV planes.
constexpr int GIF_CANVAS_BYTES = 5;
constexpr int WEBP_DECODE_BYTES = 8;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

int png_bands(unsigned colour_type) {
    switch (colour_type) {
        case 0: return 1;  // grey
        case 2: return 3;  // RGB
        case 3: return 4;  // palette, expanded to RGB or RGBA
        case 4: return 2;  // grey and alpha
        case 6: return 4;  // RGBA
        default: fail("corrupt PNG header: bad colour type");
    }
}

ImageFacts webp_canvas(std::int64_t width, std::int64_t height) {
    ImageFacts facts;
    facts.width = width;
    facts.height = height;
    facts.bytes_per_pixel = WEBP_DECODE_BYTES;
    facts.shrinks_on_load = true;
    facts.whole_image = true;
    return facts;
}

}  // namespace

ImageFacts read_png_facts(const ByteSource& source) {
    // Signature, then IHDR: length, type, width, height, depth, colour type,
    // compression, filter, interlace.
    const std::string head = read_exact(source, 0, 29);
    if (head.substr(12, 4) != "IHDR") fail("corrupt PNG header: no IHDR first");
    ImageFacts facts;
    facts.width = be32(head, 16);
    facts.height = be32(head, 20);
    facts.bytes_per_pixel = png_bands(byte_at(head, 25)) * (byte_at(head, 24) == 16 ? 2 : 1);
    facts.whole_image = byte_at(head, 28) != 0;  // Adam7 passes need the whole image before the first row
    return facts;
}

ImageFacts read_gif_facts(const ByteSource& source) {
    const std::string head = read_exact(source, 0, 10);
    ImageFacts facts;
    facts.width = le16(head, 6);  // the logical screen; the decoder may widen it for a larger frame
    facts.height = le16(head, 8);
    facts.bytes_per_pixel = GIF_CANVAS_BYTES;
    facts.whole_image = true;
    return facts;
}

ImageFacts read_webp_facts(const ByteSource& source) {
    const std::string head = read_exact(source, 0, 30);
    const std::string_view chunk = std::string_view(head).substr(12, 4);
    if (chunk == "VP8X") return webp_canvas(le24(head, 24) + 1, le24(head, 27) + 1);
    if (chunk == "VP8L") {
        if (byte_at(head, 20) != 0x2F) fail("corrupt WebP header: bad lossless signature");
        const std::uint32_t bits = le32(head, 21);
        return webp_canvas((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8 ") {
        if (head.substr(23, 3) != "\x9d\x01\x2a") fail("corrupt WebP header: bad start code");
        return webp_canvas(le16(head, 26) & 0x3FFF, le16(head, 28) & 0x3FFF);
    }
    fail("corrupt WebP header: unknown first chunk");
}

ImageFacts read_image_facts(RasterFormat format, const ByteSource& source) {
    switch (format) {
        case RasterFormat::jpeg: return read_jpeg_facts(source);
        case RasterFormat::png: return read_png_facts(source);
        case RasterFormat::gif: return read_gif_facts(source);
        case RasterFormat::webp: return read_webp_facts(source);
        case RasterFormat::tiff: return read_tiff_facts(source);
        case RasterFormat::bmp: return read_bmp_facts(source);
    }
    fail("not a supported image format");
}

}  // namespace razorezi
