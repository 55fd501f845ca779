#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "images/decode_limiter.hpp"
#include "images/facts/decode_time_limit.hpp"
#include "images/thumbnail_memory.hpp"

namespace razorezi {

// The side of the square thumbnails the page shows, in pixels.
inline constexpr int THUMBNAIL_SIDE = 200;

struct ThumbnailLimits {
    // Peak memory one decode may need, judged from the header before decoding
    // (a 4000 x 3000 photo needs under 40 MiB even when progressive).
    std::uint64_t decode_budget = std::uint64_t{256} << 20;
    // Decodes at once: with the budget, bounds thumbnail memory as a whole.
    int decode_slots = 2;
    // Time one decode may take before it is stopped. A 24-megapixel photo
    // takes about 0.2 s here, a 100-megapixel PNG (never shrunk while read)
    // about 3 s; a picture built to cost minutes is cut off after this.
    // Running out of time is not remembered against the file: it may only
    // mean that the machine was busy.
    std::chrono::milliseconds decode_time{10'000};
    // Recently made thumbnails kept (about 10 KiB each).
    std::size_t cache_bytes = std::size_t{16} << 20;
    // Recent failures kept (a reason of about 60 bytes each): a picture that
    // cannot be made into a thumbnail is not decoded again while unchanged.
    std::size_t failure_bytes = std::size_t{1} << 20;
};

// A failure met before for the same version of the same file, answered
// without decoding again.
struct RememberedFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes square JPEG thumbnails of raster images within fixed limits: images
// whose decode would pass the memory budget are refused unread, at most
// `decode_slots` decodes run at once, and a thumbnail asked for again while
// its file is unchanged comes from the cache.
class Thumbnailer {
public:
    explicit Thumbnailer(ThumbnailLimits limits = {});

    // JPEG bytes (quality 80) of a side x side thumbnail of the image open in
    // `fd`. Throws on any failure; nothing is cached then, but a failure of
    // the picture's own bytes (not of reading it, nor DecodeTimedOut) is
    // remembered, and asking again while the file is unchanged throws
    // RememberedFailure at once.
    std::string make(platform::NativeFile fd, int side);
    // The thumbnail made before for this version of the file, without
    // decoding; throws RememberedFailure for a failure met before; nullopt
    // when it must be made (or the file cannot be told apart: make says why).
    std::optional<std::string> made_before(platform::NativeFile fd, int side);

    const ThumbnailMemory& made() const { return made_; }

private:
    std::string render(platform::NativeFile fd, const platform::EntryStatus& info, int side);

    const ThumbnailLimits limits_;
    DecodeLimiter limiter_;
    ThumbnailMemory made_;      // the JPEGs, under the key of what they show
    ThumbnailMemory failures_;  // the reasons, under the key of what failed
};

// JPEG bytes of a size x size thumbnail of the image open in `fd` (named
// `file_name` in messages), made by `thumbnailer`, which every request
// shares. On failure prints the thumbnail console line and rethrows.
std::string generate_thumbnail(Thumbnailer& thumbnailer, platform::NativeFile fd, std::string_view file_name,
                               int size = THUMBNAIL_SIDE);

// The thumbnail console line for a file that could not be made into one.
void report_thumbnail_failure(std::string_view file_name, std::string_view text);

}  // namespace razorezi
