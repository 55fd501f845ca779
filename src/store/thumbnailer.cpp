/*
 * Turns an open image file into a square JPEG with libvips, judging the memory needed from the
 * header before decoding. make looks in the cache first and calls render on a miss; render
 * identifies the format, plans the decode, takes a slot and hands the opened image to square_jpeg.
 * An exception at any of these steps passes by the cache store.
 */
#include "store/thumbnailer.hpp"

#include <vips/vips8>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "store/byte_source.hpp"
#include "store/decode_estimate.hpp"
#include "store/image_open.hpp"
#include "store/raster_format.hpp"
#include "store/raster_header.hpp"
#include "store/thumbnail_geometry.hpp"
#include "store/vips_blob.hpp"
#include "store/vips_runtime.hpp"

namespace razorezi {

namespace {

using vips::VImage;

constexpr int JPEG_QUALITY = 80;
constexpr std::size_t HEAD_BYTES = 32;

// 8-bit RGB; an alpha band is dropped, so transparent pixels show their stored colour.
VImage to_rgb8(VImage image) {
    const auto interpretation = image.interpretation();
    // A multiband image declares no colour space to convert from, so its bands are taken as they
    // stand.
    if (interpretation != VIPS_INTERPRETATION_sRGB && interpretation != VIPS_INTERPRETATION_MULTIBAND)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    // The cast clips values to 0-255 and does not scale them, so it must follow the colour
    // conversion.
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    if (image.bands() >= 3) return image.extract_band(0, VImage::option()->set("n", 3));
    // With one or two bands the first is the grey level, repeated to make three equal channels.
    const VImage grey = image.extract_band(0);
    return grey.bandjoin({grey, grey});
}

// Lanczos resize to exactly width x height (rounding may leave a pixel over or short).
VImage resize_to(const VImage& image, int width, int height) {
    if (image.width() == width && image.height() == height) return image;
    // Width and height get separate scales, since rounding in the fitted size can make them differ
    // slightly.
    VImage resized = image.resize(static_cast<double>(width) / image.width(),
                                  VImage::option()
                                      ->set("vscale", static_cast<double>(height) / image.height())
                                      ->set("kernel", VIPS_KERNEL_LANCZOS3));
    if (resized.width() == width && resized.height() == height) return resized;
    // A missing row or column is filled by repeating the edge pixels; an extra one is cut off.
    return resized.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
}

// Fit, centre crop, enlarge to side x side, encode.
std::string square_jpeg(const VImage& decoded, FittedSize fitted, int side) {
    // For side 200 and a fitted size of 200 x 150, a 150 x 150 crop is enlarged to 200 x 200.
    VImage image = resize_to(to_rgb8(decoded), fitted.width, fitted.height);
    const SquareCrop square = centred_square(fitted.width, fitted.height);
    image = resize_to(image.crop(square.left, square.top, square.side, square.side), side, side);
    return take_blob(image.jpegsave_buffer(VImage::option()->set("Q", JPEG_QUALITY)->set("strip", true)));
}

platform::FileStatus regular_file_info(platform::NativeFile file) {
    const platform::FileStatus info = platform::file_status(file);
    if (info.kind == platform::FileKind::folder) throw std::system_error(EISDIR, std::generic_category(), "read");
    if (info.kind != platform::FileKind::regular) throw std::runtime_error("not a regular file");
    return info;
}

}  // namespace

Thumbnailer::Thumbnailer(ThumbnailLimits limits)
    : limits_(limits), limiter_(limits.decode_slots), cache_(limits.cache_bytes) {}

std::string Thumbnailer::make(platform::NativeFile file, int side) {
    const platform::FileStatus info = regular_file_info(file);
    // The side is part of the key, so one file at two sizes takes two cache entries.
    const ThumbnailKey key = thumbnail_key(info, side);
    if (auto cached = cache_.find(key)) return std::move(*cached);
    std::string jpeg = render(file, info, side);
    cache_.store(key, jpeg);
    return jpeg;
}

std::string Thumbnailer::render(platform::NativeFile file, const platform::FileStatus& info, int side) {
    const FdByteSource source(file, info.size);
    const auto format = sniff_raster_format(source.read(0, HEAD_BYTES));
    if (!format) throw std::runtime_error("not a supported image format");
    const ImageFacts facts = read_image_facts(*format, source);
    // Planning comes before the slot, so an image over the budget is turned away without occupying
    // one.
    DecodePlan plan = plan_decode(facts, side, limits_.decode_budget);

    ensure_vips();
    // libvips computes pixels on demand, so much of the decoding happens while square_jpeg
    // encodes. The slot is a named local to stay held until that has returned.
    const DecodeLimiter::Slot slot = limiter_.acquire();
    const VImage image = open_image(file, *format, plan.shrink, facts.fixed_bytes);  // a BMP's bytes to read
    // The size the decoder reports may differ from the header's, so the budget is checked again
    // before pixels are asked for.
    recheck_decode(facts, plan.shrink, image.width(), image.height(), limits_.decode_budget);
    // Without shrinking, the decoder's own size stands (a GIF canvas may be wider than its header said).
    if (plan.shrink == 1) plan.fitted = fit_within(image.width(), image.height(), side);
    return square_jpeg(image, plan.fitted, side);
}

}  // namespace razorezi
