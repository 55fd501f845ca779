#include "images/facts/raster_header.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "images/facts/byte_order.hpp"

namespace razorezi {

namespace {

// Caps the directory read at 4096 x 20 = 81920 bytes, whatever count the file claims.
constexpr std::uint64_t MAX_ENTRIES = 4096;

enum Tag : std::uint32_t {
    IMAGE_WIDTH = 256,
    IMAGE_LENGTH = 257,
    BITS_PER_SAMPLE = 258,
    COMPRESSION = 259,
    SAMPLES_PER_PIXEL = 277,
    ROWS_PER_STRIP = 278,
    TILE_WIDTH = 322,
    TILE_LENGTH = 323,
};

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("corrupt TIFF header: ") + what); }

// The compressions whose decoders fill exactly the strip or tile the tags
// describe, in bands the estimate below counts: none, LZW, Deflate (both
// codes), PackBits, and JPEG, whose decoder refuses a stream larger than its
// strip. Every other one (JBIG above all, whose strips carry their own size
// and decode whole; CCITT fax, old-style JPEG, LZMA, ZSTD, WebP) is refused
// before any decoder sees the file.
enum Compression : std::uint64_t {
    NONE = 1,
    LZW = 5,
    JPEG = 7,
    ADOBE_DEFLATE = 8,
    PACKBITS = 32773,
    DEFLATE = 32946,
};

bool decodes_in_bounded_bands(std::uint64_t compression) {
    switch (compression) {
        case NONE:
        case LZW:
        case JPEG:
        case ADOBE_DEFLATE:
        case PACKBITS:
        case DEFLATE: return true;
        default: return false;
    }
}

// A JPEG strip that is progressive keeps its coefficients, 2 bytes a sample,
// for the whole strip.
constexpr int JPEG_COEFFICIENT_BYTES = 2;
// Tiles are a multiple of 16 pixels on each side, so a tile may pass the
// image's edge by up to 15 pixels; anything larger is a lie about the size.
constexpr std::uint64_t TILE_STEP = 16;

std::uint64_t round_up_to_tile(std::uint64_t pixels) { return (pixels + TILE_STEP - 1) / TILE_STEP * TILE_STEP; }

// Classic TIFF or BigTIFF, in either byte order.
struct Layout {
    bool big_endian = false;
    bool big_tiff = false;
    std::size_t count_width() const { return big_tiff ? 8 : 2; }
    // Tag and type take 2 bytes each, then count and value field take value_width() each: 4 + 2 x
    // 4 = 12, or 4 + 2 x 8 = 20.
    std::size_t entry_width() const { return big_tiff ? 20 : 12; }
    std::size_t value_width() const { return big_tiff ? 8 : 4; }
};

class FirstDirectory {
public:
    explicit FirstDirectory(const ByteSource& source) : source_(source) {
        const std::string head = read_exact(source, 0, 16);
        // Byte order has to be set first, as uint_at depends on it from the next line on.
        layout_.big_endian = head[0] == 'M';
        layout_.big_tiff = uint_at(head, 2, 2) == 43;
        const std::uint64_t offset = layout_.big_tiff ? uint_at(head, 8, 8) : uint_at(head, 4, 4);
        const std::uint64_t count = uint_at(read_exact(source, offset, layout_.count_width()), 0, layout_.count_width());
        if (count == 0 || count > MAX_ENTRIES) fail("bad directory size");
        entries_ = read_exact(source, offset + layout_.count_width(), count * layout_.entry_width());
    }

    // The first value of a SHORT, LONG or LONG8 tag; `fallback` when absent.
    std::uint64_t value(Tag tag, std::uint64_t fallback) const {
        // With a repeated tag the first entry wins.
        for (std::size_t at = 0; at < entries_.size(); at += layout_.entry_width()) {
            if (uint_at(entries_, at, 2) == tag) return first_value(at);
        }
        return fallback;
    }

private:
    std::uint64_t first_value(std::size_t entry) const {
        const std::uint64_t type = uint_at(entries_, entry + 2, 2);
        const std::uint64_t count = uint_at(entries_, entry + 4, layout_.value_width());
        const std::size_t width = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
        if (width == 0 || count == 0) fail("bad tag type");
        const std::size_t value_at = entry + 4 + layout_.value_width();
        // Values that fit the value field sit in it; otherwise the field holds their offset. In
        // classic TIFF two SHORTs fit (4 / 2 = 2), but the three bit depths of an RGB image do
        // not, nor does a LONG8 (4 / 8 = 0).
        if (count <= layout_.value_width() / width) return uint_at(entries_, value_at, width);
        const std::uint64_t offset = uint_at(entries_, value_at, layout_.value_width());
        return uint_at(read_exact(source_, offset, width), 0, width);
    }

    std::uint64_t uint_at(std::string_view bytes, std::size_t at, std::size_t width) const {
        return read_uint(bytes, at, width, layout_.big_endian);
    }

    const ByteSource& source_;
    Layout layout_;
    std::string entries_;
};

}  // namespace

ImageFacts read_tiff_facts(const ByteSource& source) {
    const FirstDirectory directory(source);
    ImageFacts facts;
    facts.width = static_cast<std::int64_t>(directory.value(IMAGE_WIDTH, 0));
    facts.height = static_cast<std::int64_t>(directory.value(IMAGE_LENGTH, 0));
    const auto bits = directory.value(BITS_PER_SAMPLE, 1);
    const auto samples = directory.value(SAMPLES_PER_PIXEL, 1);
    if (bits == 0 || bits > 64 || samples == 0 || samples > 16) fail("bad sample layout");
    // Palette and YCbCr images come out as RGB: at least three bands.
    facts.bytes_per_pixel = static_cast<int>(std::max<std::uint64_t>(samples, 3) * ((bits + 7) / 8));
    const auto compression = directory.value(COMPRESSION, NONE);
    if (!decodes_in_bounded_bands(compression))
        throw std::runtime_error("TIFF compression " + std::to_string(compression) + " is not decoded here");
    if (compression == JPEG) facts.bytes_per_pixel += static_cast<int>(samples) * JPEG_COEFFICIENT_BYTES;
    const auto tile_rows = directory.value(TILE_LENGTH, 0);
    const auto tile_columns = directory.value(TILE_WIDTH, 0);
    const bool tiled = tile_rows != 0 && tile_columns != 0;
    if (tiled && (tile_columns > round_up_to_tile(static_cast<std::uint64_t>(facts.width)) ||
                  tile_rows > round_up_to_tile(static_cast<std::uint64_t>(facts.height))))
        fail("tiles larger than the image");
    // Uncompressed strips are read a row at a time, however long they are.
    const bool compressed = compression != NONE;
    const auto strip_rows = compressed ? directory.value(ROWS_PER_STRIP, static_cast<std::uint64_t>(facts.height)) : 1;
    const auto band = tiled ? tile_rows : strip_rows;
    facts.band_rows = static_cast<std::int64_t>(std::min<std::uint64_t>(band, static_cast<std::uint64_t>(facts.height)));
    return facts;
}

}  // namespace razorezi
