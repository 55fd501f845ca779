#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vips/vips8>

#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "store/images.hpp"
#include "store/raster_format.hpp"
#include "store/thumbnail_geometry.hpp"
#include "store/unique_fd.hpp"
#include "store/vips_blob.hpp"
#include "store/vips_runtime.hpp"

namespace razorezi {

namespace {

using vips::VImage;
using vips::VSource;

// Refused before decoding: a few bytes on disk can declare gigapixels. 2^28
// pixels is above every camera of today (a 200 MP phone sensor included).
constexpr std::int64_t MAX_PIXELS = std::int64_t{1} << 28;
constexpr int JPEG_QUALITY = 80;
constexpr std::size_t HEAD_BYTES = 32;

[[noreturn]] void fail_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void refuse_absurd(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0 || width * height > MAX_PIXELS)
        throw std::runtime_error("image too large (" + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels)");
}

std::string read_head(int fd) {
    std::string head(HEAD_BYTES, '\0');
    ssize_t got;
    do got = ::pread(fd, head.data(), head.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got < 0) fail_errno("read");
    head.resize(static_cast<std::size_t>(got));
    return head;
}

std::string read_all(int fd, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail_errno("read");
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

// One decoder per format, called by name: nothing else can run on share files.
VImage load_source(int fd, RasterFormat format, vips::VOption* options) {
    if (::lseek(fd, 0, SEEK_SET) < 0) fail_errno("seek");
    const VSource source = VSource::new_from_descriptor(fd);
    options->set("access", VIPS_ACCESS_SEQUENTIAL);
    switch (format) {
        case RasterFormat::jpeg: return VImage::jpegload_source(source, options);
        case RasterFormat::png: return VImage::pngload_source(source, options);
        case RasterFormat::gif: return VImage::gifload_source(source, options);
        case RasterFormat::webp: return VImage::webpload_source(source, options);
        case RasterFormat::tiff: return VImage::tiffload_source(source, options);
        case RasterFormat::bmp: break;
    }
    delete options;
    throw std::logic_error("no source decoder for this format");
}

// BMP decodes through ImageMagick, from memory so that no file name can steer
// it to another of its coders; the declared size is checked first.
VImage load_bmp(int fd, const std::string& head, std::size_t file_size) {
    const auto declared = bmp_declared_size(head);
    if (!declared) throw std::runtime_error("truncated BMP header");
    refuse_absurd(declared->width, declared->height);
    const std::string bytes = read_all(fd, file_size);
    VipsBlob* blob = vips_blob_copy(bytes.data(), bytes.size());
    try {
        VImage image = VImage::magickload_buffer(blob);
        vips_area_unref(&blob->area);
        return image;
    } catch (...) {
        vips_area_unref(&blob->area);
        throw;
    }
}

struct Decoded {
    VImage image;
    FittedSize fitted;  // from the stored size, whatever the decoder shrank on load
};

// Decodes the first frame, shrinking on load where the JPEG or WebP decoder can.
Decoded decode(int fd, RasterFormat format, const std::string& head, std::size_t file_size, int box) {
    if (format == RasterFormat::bmp) {
        VImage image = load_bmp(fd, head, file_size);
        return {image, fit_within(image.width(), image.height(), box)};
    }
    int width = 0;
    int height = 0;
    {
        const VImage header = load_source(fd, format, VImage::option());
        width = header.width();
        height = header.height();
    }
    refuse_absurd(width, height);
    const FittedSize fitted = fit_within(width, height, box);
    const int shrink = shrink_on_load_factor(width, height, fitted);
    if (shrink > 1 && format == RasterFormat::jpeg)
        return {load_source(fd, format, VImage::option()->set("shrink", shrink)), fitted};
    if (shrink > 1 && format == RasterFormat::webp)
        return {load_source(fd, format, VImage::option()->set("scale", 1.0 / shrink)), fitted};
    return {load_source(fd, format, VImage::option()), fitted};
}

// 8-bit RGB; an alpha band is dropped, so transparent pixels show their stored colour.
VImage to_rgb8(VImage image) {
    const auto interpretation = image.interpretation();
    if (interpretation != VIPS_INTERPRETATION_sRGB && interpretation != VIPS_INTERPRETATION_MULTIBAND)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    if (image.bands() >= 3) return image.extract_band(0, VImage::option()->set("n", 3));
    const VImage grey = image.extract_band(0);
    return grey.bandjoin({grey, grey});
}

// Lanczos resize to exactly width x height (rounding may leave a pixel over or short).
VImage resize_to(const VImage& image, int width, int height) {
    if (image.width() == width && image.height() == height) return image;
    VImage resized = image.resize(static_cast<double>(width) / image.width(),
                                  VImage::option()
                                      ->set("vscale", static_cast<double>(height) / image.height())
                                      ->set("kernel", VIPS_KERNEL_LANCZOS3));
    if (resized.width() == width && resized.height() == height) return resized;
    return resized.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
}

std::string make_thumbnail(int fd, int size) {
    struct stat info{};
    if (::fstat(fd, &info) != 0) fail_errno("stat");
    if (S_ISDIR(info.st_mode)) throw std::system_error(EISDIR, std::generic_category(), "read");
    if (!S_ISREG(info.st_mode)) throw std::runtime_error("not a regular file");

    const std::string head = read_head(fd);
    const auto format = sniff_raster_format(head);
    if (!format) throw std::runtime_error("not a supported image format");

    ensure_vips();
    const Decoded decoded = decode(fd, *format, head, static_cast<std::size_t>(info.st_size), size);
    VImage image = resize_to(to_rgb8(decoded.image), decoded.fitted.width, decoded.fitted.height);
    const SquareCrop square = centred_square(decoded.fitted.width, decoded.fitted.height);
    image = resize_to(image.crop(square.left, square.top, square.side, square.side), size, size);
    return take_blob(image.jpegsave_buffer(VImage::option()->set("Q", JPEG_QUALITY)->set("strip", true)));
}

}  // namespace

void report_thumbnail_failure(std::string_view file_name, std::string_view text) {
    std::cout << "  [Razorezi] Thumbnail error (" << file_name << "): " << text << std::endl;
}

std::string generate_thumbnail(int fd, std::string_view file_name, int size) {
    try {
        return make_thumbnail(fd, size);
    } catch (const std::exception& error) {
        report_thumbnail_failure(file_name, failure_text(error));
        throw;
    }
}

}  // namespace razorezi
