#pragma once

// Image headers made byte by byte, for the header readers and the decode
// budget: just enough of each format for its reader, no pixel data.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "images/facts/byte_source.hpp"

namespace razorezi::test_headers {

// A file of `size` bytes that starts with `head` and holds zeros after it, as
// a sparse file would: large files without the memory.
class SparseSource final : public ByteSource {
public:
    SparseSource(std::string head, std::uint64_t size) : head_(std::move(head)), size_(std::max<std::uint64_t>(size, head_.size())) {}
    std::string read(std::uint64_t offset, std::size_t length) const override {
        if (offset >= size_) return {};
        std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset)), '\0');
        if (offset < head_.size()) head_.copy(bytes.data(), bytes.size(), static_cast<std::size_t>(offset));
        return bytes;
    }
    std::uint64_t size() const override { return size_; }

private:
    std::string head_;
    std::uint64_t size_;
};

inline std::string be(std::uint64_t value, int width) {
    std::string bytes;
    for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string le(std::uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string jpeg_segment(unsigned marker, const std::string& payload) {
    return std::string("\xFF") + static_cast<char>(marker) + be(payload.size() + 2, 2) + payload;
}

struct JpegComponent {
    int h = 1;
    int v = 1;
};

// SOI, an APP0 of `metadata` bytes, a frame of the given kind, and the head of
// a first scan holding `scan_components` components.
inline std::string jpeg(unsigned sof, int width, int height, const std::vector<JpegComponent>& components,
                        std::size_t scan_components, std::size_t metadata = 14) {
    std::string frame = "\x08" + be(height, 2) + be(width, 2) + static_cast<char>(components.size());
    for (std::size_t i = 0; i < components.size(); ++i)
        frame += std::string{static_cast<char>(i + 1), static_cast<char>(components[i].h << 4 | components[i].v), 0};
    std::string scan(1, static_cast<char>(scan_components));
    for (std::size_t i = 0; i < scan_components; ++i) scan += std::string{static_cast<char>(i + 1), 0};
    scan += std::string("\x00\x3f\x00", 3);
    return "\xFF\xD8" + jpeg_segment(0xE0, std::string(metadata - 2, 'J')) + jpeg_segment(0xDB, std::string(65, '\1')) +
           jpeg_segment(sof, frame) + jpeg_segment(0xDA, scan);
}

inline const std::vector<JpegComponent> YCC_420{{2, 2}, {1, 1}, {1, 1}};
inline const std::vector<JpegComponent> YCC_444{{1, 1}, {1, 1}, {1, 1}};

inline std::string png(std::uint32_t width, std::uint32_t height, int depth, int colour_type, bool interlaced) {
    const std::string ihdr = be(width, 4) + be(height, 4) + static_cast<char>(depth) + static_cast<char>(colour_type) +
                             std::string(2, '\0') + static_cast<char>(interlaced ? 1 : 0);
    return "\x89PNG\r\n\x1a\n" + be(13, 4) + "IHDR" + ihdr + be(0, 4);
}

inline std::string gif(int width, int height) { return "GIF89a" + le(width, 2) + le(height, 2) + std::string(3, '\0'); }

inline std::string webp_lossy(int width, int height) {
    const std::string frame = std::string("\x10\x02\x00\x9d\x01\x2a", 6) + le(width, 2) + le(height, 2);
    return "RIFF" + le(4 + 8 + frame.size(), 4) + "WEBPVP8 " + le(frame.size(), 4) + frame;
}

inline std::string webp_lossless(int width, int height) {
    const std::uint32_t bits = static_cast<std::uint32_t>(width - 1) | static_cast<std::uint32_t>(height - 1) << 14;
    const std::string frame = "\x2f" + le(bits, 4) + std::string(8, '\0');  // the bit stream goes on
    return "RIFF" + le(4 + 8 + frame.size(), 4) + "WEBPVP8L" + le(frame.size(), 4) + frame;
}

// An extended WebP: the VP8X chunk, then `chunks` as they are (an ICC
// profile, the image's own chunk, ...).
inline std::string webp_extended(int width, int height, const std::string& chunks = "") {
    const std::string chunk = std::string(4, '\0') + le(width - 1, 3) + le(height - 1, 3);
    return "RIFF" + le(4 + 8 + chunk.size() + chunks.size(), 4) + "WEBPVP8X" + le(chunk.size(), 4) + chunk + chunks;
}

inline std::string webp_chunk(const std::string& fourcc, const std::string& payload) {
    return fourcc + le(payload.size(), 4) + payload + (payload.size() % 2 ? std::string(1, '\0') : "");
}

struct TiffTag {
    int tag = 0;
    std::uint32_t value = 0;
};

// A little-endian classic TIFF whose first directory holds one LONG per tag,
// then BitsPerSample as three SHORTs stored after the directory.
inline std::string tiff(const std::vector<TiffTag>& tags, int bits_per_sample = 8) {
    const std::size_t count = tags.size() + 1;
    const std::size_t after_directory = 8 + 2 + 12 * count + 4;
    std::string bytes = "II" + le(42, 2) + le(8, 4) + le(count, 2);
    bytes += le(258, 2) + le(3, 2) + le(3, 4) + le(after_directory, 4);
    for (const TiffTag& t : tags) bytes += le(t.tag, 2) + le(4, 2) + le(1, 4) + le(t.value, 4);
    bytes += le(0, 4);
    for (int i = 0; i < 3; ++i) bytes += le(bits_per_sample, 2);
    return bytes;
}

struct Bmp {
    std::int32_t width = 1;
    std::int32_t height = 1;
    int bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    std::uint32_t info_size = 40;
};

// File and info header and the palette or masks the header calls for; the
// pixel rows (each padded to 4 bytes) are left to the file's size.
inline std::string bmp_header(const Bmp& b) {
    std::size_t palette = b.bits <= 8 ? (b.colours_used ? b.colours_used : 1u << b.bits) * 4 : b.colours_used * 4;
    if (b.compression == 3 && b.info_size == 40) palette += 12;
    const std::size_t offset = 14 + b.info_size + palette;
    std::string info = le(b.info_size, 4) + le(static_cast<std::uint32_t>(b.width), 4) +
                       le(static_cast<std::uint32_t>(b.height), 4) + le(1, 2) + le(b.bits, 2) + le(b.compression, 4) +
                       le(0, 4) + le(2835, 4) + le(2835, 4) + le(b.colours_used, 4) + le(0, 4);
    info.resize(b.info_size, '\0');
    return "BM" + le(0, 4) + le(0, 4) + le(offset, 4) + info + std::string(palette, '\0');
}

// Bytes of the padded pixel rows of an uncompressed BMP.
inline std::uint64_t bmp_rows_bytes(const Bmp& b) {
    const std::uint64_t height = b.height < 0 ? -std::int64_t{b.height} : b.height;
    return (static_cast<std::uint64_t>(b.width) * b.bits + 31) / 32 * 4 * height;
}

}  // namespace razorezi::test_headers
