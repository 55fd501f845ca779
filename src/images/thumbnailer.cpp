#include "images/thumbnailer.hpp"

#include <vips/vips8>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "images/decode_deadline.hpp"
#include "images/facts/byte_source.hpp"
#include "images/facts/decode_estimate.hpp"
#include "images/image_open.hpp"
#include "images/facts/raster_format.hpp"
#include "images/facts/raster_header.hpp"
#include "images/facts/thumbnail_geometry.hpp"
#include "images/vips_blob.hpp"
#include "images/vips_runtime.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

using vips::VImage;

constexpr int JPEG_QUALITY = 80;
constexpr std::size_t HEAD_BYTES = 32;

// 8-bit RGB; an alpha band is dropped, so transparent pixels show their stored colour.
VImage to_rgb8(VImage image) {
    const auto interpretation = image.interpretation();
    // MULTIBAND names no colour space to convert from, so its bands are taken as they are.
    if (interpretation != VIPS_INTERPRETATION_sRGB && interpretation != VIPS_INTERPRETATION_MULTIBAND)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    // The cast clips values above 255 rather than scaling them.
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    if (image.bands() >= 3) return image.extract_band(0, VImage::option()->set("n", 3));
    // With one or two bands the first is taken as grey and repeated for R, G and B.
    const VImage grey = image.extract_band(0);
    return grey.bandjoin({grey, grey});
}

// Lanczos resize to exactly width x height (rounding may leave a pixel over or short).
VImage resize_to(const VImage& image, int width, int height) {
    if (image.width() == width && image.height() == height) return image;
    // Each direction has its own scale because the target was rounded: 1000 x 333 to 200 x 67
    // needs 0.2 and about 0.2012.
    VImage resized = image.resize(static_cast<double>(width) / image.width(),
                                  VImage::option()
                                      ->set("vscale", static_cast<double>(height) / image.height())
                                      ->set("kernel", VIPS_KERNEL_LANCZOS3));
    if (resized.width() == width && resized.height() == height) return resized;
    // Cuts a surplus row or column, or fills a missing one by repeating the edge.
    return resized.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
}

// Fit, centre crop, enlarge to side x side, encode: the decode happens
// here, and is stopped once `limit` has passed.
std::string square_jpeg(const VImage& decoded, FittedSize fitted, int side, const DecodeTimeLimit& limit) {
    VImage image = resize_to(to_rgb8(decoded), fitted.width, fitted.height);
    const SquareCrop square = centred_square(fitted.width, fitted.height);
    image = resize_to(image.crop(square.left, square.top, square.side, square.side), side, side);
    const DecodeDeadline deadline(image.get_image(), limit);
    try {
        return take_blob(image.jpegsave_buffer(VImage::option()->set("Q", JPEG_QUALITY)->set("strip", true)));
    } catch (const std::exception&) {
        if (deadline.passed()) throw DecodeTimedOut();
        throw;
    }
}

platform::EntryStatus regular_file_info(platform::NativeFile fd) {
    platform::EntryStatus info;
    if (const int error = platform::status_of(fd, info); error != 0)
        throw std::system_error(error, std::generic_category(), "stat");
    if (info.is_folder()) throw std::system_error(EISDIR, std::generic_category(), "read");
    if (!info.is_file()) throw std::runtime_error("not a regular file");
    return info;
}

}  // namespace

Thumbnailer::Thumbnailer(ThumbnailLimits limits)
    : limits_(limits), limiter_(limits.decode_slots), made_(limits.cache_bytes), failures_(limits.failure_bytes) {}

std::string Thumbnailer::make(platform::NativeFile fd, int side) {
    const platform::EntryStatus info = regular_file_info(fd);
    const ThumbnailKey key = thumbnail_key(info, side);
    if (auto cached = made_.find(key)) return std::move(*cached);
    if (auto failed = failures_.find(key)) throw RememberedFailure(*failed);
    std::string jpeg;
    try {
        jpeg = render(fd, info, side);
    } catch (const std::system_error&) {
        throw;  // reading failed, not the picture: the next request tries again
    } catch (const DecodeTimedOut&) {
        throw;  // perhaps only a busy machine: the next request tries again
    } catch (const std::exception& error) {
        failures_.store(key, failure_text(error));
        throw;
    }
    made_.store(key, jpeg);
    return jpeg;
}

std::optional<std::string> Thumbnailer::made_before(platform::NativeFile fd, int side) {
    platform::EntryStatus info;
    if (platform::status_of(fd, info) != 0 || !info.is_file()) return std::nullopt;
    const ThumbnailKey key = thumbnail_key(info, side);
    if (auto failed = failures_.find(key)) throw RememberedFailure(*failed);
    return made_.find(key);
}

std::string Thumbnailer::render(platform::NativeFile fd, const platform::EntryStatus& info, int side) {
    const FdByteSource source(fd, info.size);
    const auto format = sniff_raster_format(source.read(0, HEAD_BYTES));
    if (!format) throw std::runtime_error("not a supported image format");
    const ImageFacts facts = read_image_facts(*format, source);
    DecodePlan plan = plan_decode(facts, side, limits_.decode_budget);

    ensure_vips();
    const DecodeLimiter::Slot slot = limiter_.acquire();
    const DecodeTimeLimit limit(limits_.decode_time);  // the wait for a slot is not the decode's
    const VImage image = open_image(fd, *format, plan.shrink, facts.fixed_bytes, limit);  // a BMP's bytes to read
    limit.check();  // a decoder that works as it opens (ImageMagick) is not watched while it does
    recheck_decode(facts, plan.shrink, image.width(), image.height(), limits_.decode_budget);
    // Without shrinking, the decoder's own size stands (a GIF canvas may be wider than its header said).
    if (plan.shrink == 1) plan.fitted = fit_within(image.width(), image.height(), side);
    return square_jpeg(image, plan.fitted, side, limit);
}

void report_thumbnail_failure(std::string_view file_name, std::string_view text) {
    log_line(LogStream::running, "  [Razorezi] Thumbnail error (" + std::string(file_name) + "): " + std::string(text));
}

std::string generate_thumbnail(Thumbnailer& thumbnailer, platform::NativeFile fd, std::string_view file_name, int size) {
    // RememberedFailure is a std::exception as well, so its handler stands first; otherwise each
    // repeated request would print the line again.
    try {
        return thumbnailer.make(fd, size);
    } catch (const RememberedFailure&) {
        throw;  // told on the console the first time
    } catch (const std::exception& error) {
        report_thumbnail_failure(file_name, failure_text(error));
        throw;
    }
}

}  // namespace razorezi
