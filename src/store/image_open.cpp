/*
 * Turns an open file into a libvips image, with the loader picked by the format the caller passes.
 * BMP bytes are copied into a blob first, while the other formats are read through a source over a
 * descriptor. Errors in reading or seeking are thrown before a loader is called.
 */
#include "store/image_open.hpp"

#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/c_descriptor.hpp"
#include "platform/file_read.hpp"

namespace razorezi {

namespace {

using vips::VImage;
using vips::VSource;

// Drops one reference, not the buffer itself: free_buffer runs when the last holder lets go, so
// the image can keep the bytes after open_image returns.
struct BlobUnref {
    void operator()(VipsBlob* blob) const { vips_area_unref(&blob->area); }
};
using BlobRef = std::unique_ptr<VipsBlob, BlobUnref>;

int free_buffer(void* data, void*) {
    g_free(data);
    return 0;
}

// `length` bytes from the start of the file, in a buffer the blob owns.
BlobRef read_blob(platform::NativeFile file, std::size_t length) {
    // g_malloc returns null for a size of zero, so an empty read still gets one byte.
    auto* data = static_cast<char*>(g_malloc(length > 0 ? length : 1));
    // The blob takes the buffer before the read, so the throw below frees it.
    BlobRef blob(vips_blob_new(free_buffer, data, length));
    if (platform::read_at(file, data, length, 0) < length) throw std::runtime_error("file shrank while being read");
    return blob;
}

VImage open_source(platform::NativeFile file, RasterFormat format, int shrink) {
    // The source reads through a descriptor of its own, from the start.
    const platform::CDescriptor descriptor(file, platform::CDescriptor::Access::read);
    if (::lseek(descriptor.get(), 0, SEEK_SET) < 0) throw std::system_error(errno, std::generic_category(), "seek");
    const VSource source = VSource::new_from_descriptor(descriptor.get());
    vips::VOption* options = VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL);
    switch (format) {
        case RasterFormat::jpeg:
            if (shrink > 1) options->set("shrink", shrink);
            return VImage::jpegload_source(source, options);
        case RasterFormat::webp:
            // The WebP loader takes a factor where JPEG takes a divisor: a shrink of 4 becomes a
            // scale of 0.25.
            if (shrink > 1) options->set("scale", 1.0 / shrink);
            return VImage::webpload_source(source, options);
        case RasterFormat::png: return VImage::pngload_source(source, options);
        case RasterFormat::gif: return VImage::gifload_source(source, options);
        case RasterFormat::tiff: return VImage::tiffload_source(source, options);
        case RasterFormat::bmp: break;
    }
    // A loader call takes over the options and frees them; on this path none was made.
    delete options;
    throw std::logic_error("no source decoder for this format");
}

}  // namespace

VImage open_image(platform::NativeFile file, RasterFormat format, int shrink, std::uint64_t bmp_bytes) {
    if (format != RasterFormat::bmp) return open_source(file, format, shrink);
    const BlobRef blob = read_blob(file, static_cast<std::size_t>(bmp_bytes));
    return VImage::magickload_buffer(blob.get());
}

}  // namespace razorezi
