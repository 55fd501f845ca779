#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_status.hpp"
#include "platform/native_file.hpp"
#include "store/decode_limiter.hpp"
#include "store/thumbnail_cache.hpp"

namespace razorezi {

struct ThumbnailLimits {
    // Peak memory one decode may need, judged from the header before decoding
    // (a 4000 x 3000 photo needs under 40 MiB even when progressive).
    std::uint64_t decode_budget = std::uint64_t{256} << 20;
    // Decodes at once: with the budget, bounds thumbnail memory as a whole.
    int decode_slots = 2;
    // Recently made thumbnails kept (about 10 KiB each).
    std::size_t cache_bytes = std::size_t{16} << 20;
};

// Makes square JPEG thumbnails of raster images within fixed limits: images
// whose decode would pass the memory budget are refused unread, at most
// `decode_slots` decodes run at once, and a thumbnail asked for again while
// its file is unchanged comes from the cache.
class Thumbnailer {
public:
    explicit Thumbnailer(ThumbnailLimits limits = {});

    // JPEG bytes (quality 80) of a side x side thumbnail of the image open in
    // `file`. Throws on any failure; nothing is cached then.
    std::string make(platform::NativeFile file, int side);

    const ThumbnailCache& cache() const { return cache_; }

private:
    std::string render(platform::NativeFile file, const platform::FileStatus& info, int side);

    const ThumbnailLimits limits_;
    DecodeLimiter limiter_;
    ThumbnailCache cache_;
};

}  // namespace razorezi
