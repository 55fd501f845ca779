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

// A lossy WebP decodes shrunk; a lossless one (VP8L) decodes the whole
// image at full size before anything scales it (a 44-byte lossless file of
// 16383 x 16383 took 1,076 MiB).
ImageFacts webp_canvas(std::int64_t width, std::int64_t height, bool lossy) {
    ImageFacts facts;
    facts.width = width;
    facts.height = height;
    facts.bytes_per_pixel = WEBP_DECODE_BYTES;
    facts.shrinks_on_load = lossy;
    facts.whole_image = true;
    return facts;
}

// Chunks looked at after VP8X for the image's own chunk (ICCP, ANIM, ALPH
// and EXIF may come first).
constexpr int WEBP_CHUNKS_LOOKED_AT = 8;
constexpr std::uint64_t VP8X_CHUNK_END = 12 + 8 + 10;

// Whether an extended WebP holds a lossy image: its "VP8 " chunk comes
// before a lossless or animated one. Not found: counted as decoded whole.
bool extended_webp_is_lossy(const ByteSource& source) {
    std::uint64_t at = VP8X_CHUNK_END;
    for (int looked = 0; looked < WEBP_CHUNKS_LOOKED_AT; ++looked) {
        const std::string header = source.read(at, 8);
        if (header.size() < 8) return false;
        const std::string_view fourcc = std::string_view(header).substr(0, 4);
        if (fourcc == "VP8 ") return true;
        if (fourcc == "VP8L" || fourcc == "ANMF") return false;
        const std::uint64_t size = le32(header, 4);
        at += 8 + size + (size & 1);
    }
    return false;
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
    if (chunk == "VP8X") return webp_canvas(le24(head, 24) + 1, le24(head, 27) + 1, extended_webp_is_lossy(source));
    if (chunk == "VP8L") {
        if (byte_at(head, 20) != 0x2F) fail("corrupt WebP header: bad lossless signature");
        const std::uint32_t bits = le32(head, 21);
        return webp_canvas((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1, false);
    }
    if (chunk == "VP8 ") {
        if (head.substr(23, 3) != "\x9d\x01\x2a") fail("corrupt WebP header: bad start code");
        return webp_canvas(le16(head, 26) & 0x3FFF, le16(head, 28) & 0x3FFF, true);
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
