/*
 * Opens an image file as a vips image, along one of two routes. Formats other than BMP get a
 * loader on a source over the descriptor, so the file is read as pixels are asked for. A BMP is
 * first copied into memory from offset 0, then handed to ImageMagick or to decode_bmp. Failures
 * leave as exceptions.
 */
#include "images/image_open.hpp"

#include <glib.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/file_io.hpp"
#include "platform/file_read.hpp"

#include "images/bmp/bmp_decode.hpp"

namespace razorezi {

namespace {

using vips::VImage;
using vips::VSource;

// Drops one reference rather than freeing, since the loaded image may hold its own beyond
// open_bmp.
struct BlobUnref {
    void operator()(VipsBlob* blob) const { vips_area_unref(&blob->area); }
};
using BlobRef = std::unique_ptr<VipsBlob, BlobUnref>;

int free_buffer(void* data, void*) {
    g_free(data);
    return 0;
}

void read_start(platform::NativeFile fd, char* data, std::size_t length) {
    if (platform::read_at(fd, data, length, 0) < length) throw std::runtime_error("file shrank while being read");
}

// `length` bytes from the start of the file, in a buffer the blob owns.
BlobRef read_blob(platform::NativeFile fd, std::size_t length) {
    // g_malloc(0) returns null, so a zero length still gets one byte; the blob's length stays 0.
    auto* data = static_cast<char*>(g_malloc(length > 0 ? length : 1));
    // The blob owns the buffer before the read, so a short read that throws still frees it.
    BlobRef blob(vips_blob_new(free_buffer, data, length));
    read_start(fd, data, length);
    return blob;
}

// Builds of the image library without ImageMagick (the Windows one) decode
// BMP with our own decoder instead.
bool has_magick_loader() {
    // Looked up once and kept, so the first call must come after vips has started and registered
    // its operations.
    static const bool found = vips_type_find("VipsOperation", "magickload_buffer") != 0;
    return found;
}

VImage open_bmp(platform::NativeFile fd, std::size_t length, const DecodeTimeLimit& limit) {
    if (has_magick_loader()) {
        const BlobRef blob = read_blob(fd, length);
        return VImage::magickload_buffer(blob.get());
    }
    std::string bytes(length, '\0');
    read_start(fd, bytes.data(), length);
    return decode_bmp(bytes, limit);  // decoded at once: the image does not keep the bytes
}

VImage open_source(platform::NativeFile fd, RasterFormat format, int shrink) {
    const platform::RuntimeDescriptor descriptor(fd);
    const VSource source = VSource::new_from_descriptor(descriptor.get());  // takes a copy of its own
    vips::VOption* options = VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL);
    switch (format) {
        case RasterFormat::jpeg:
            if (shrink > 1) options->set("shrink", shrink);
            return VImage::jpegload_source(source, options);
        case RasterFormat::webp:
            // WebP takes a factor, not a divisor: shrink 4 becomes scale 0.25.
            if (shrink > 1) options->set("scale", 1.0 / shrink);
            return VImage::webpload_source(source, options);
        case RasterFormat::png: return VImage::pngload_source(source, options);
        case RasterFormat::gif: return VImage::gifload_source(source, options);
        case RasterFormat::tiff: return VImage::tiffload_source(source, options);
        case RasterFormat::bmp: break;
    }
    // A loader call takes over the options and deletes them; no loader ran here, so they are
    // deleted by hand.
    delete options;
    throw std::logic_error("no source decoder for this format");
}

}  // namespace

VImage open_image(platform::NativeFile fd, RasterFormat format, int shrink, std::uint64_t bmp_bytes,
                  const DecodeTimeLimit& limit) {
    if (format != RasterFormat::bmp) return open_source(fd, format, shrink);
    return open_bmp(fd, static_cast<std::size_t>(bmp_bytes), limit);
}

}  // namespace razorezi
