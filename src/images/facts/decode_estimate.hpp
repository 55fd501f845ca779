#pragma once

#include <cstdint>

#include "images/facts/thumbnail_geometry.hpp"

namespace razorezi {

// What a decoder will hold in memory for one image, as its header tells
// before any pixel is decoded.
struct ImageFacts {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bytes_per_pixel = 0;        // of the pixels the decoder hands on
    bool shrinks_on_load = false;   // the decoder can scale down by 2, 4 or 8 while decoding (JPEG, WebP)
    bool whole_image = false;       // the decoder keeps every decoded pixel at once
    std::int64_t band_rows = 1;     // rows decoded as one unit (a TIFF strip or row of tiles)
    std::uint64_t fixed_bytes = 0;  // held whatever the output size: JPEG coefficients and metadata; for a
                                    // BMP, the bytes of the file handed to the decoder
};

struct DecodePlan {
    FittedSize fitted;  // the thumbnail's fit step, from the stored size
    int shrink = 1;     // shrink-on-load factor handed to the decoder
    std::uint64_t memory = 0;
};

// Refused whatever the memory: 2^28 pixels is above every camera of today
// (a 200 MP phone sensor included).
constexpr std::int64_t MAX_IMAGE_PIXELS = std::int64_t{1} << 28;

// Rows a streaming decode keeps in flight: the decoder's strip plus what the
// pipeline behind it caches (about 1,000 rows measured for 8000-pixel-wide PNGs).
constexpr std::int64_t STREAM_ROWS = 1024;
// The resize, crop and encode pipeline and the decoder's own tables, whatever
// the image (measured: up to about 20 MiB above the decoded pixels).
constexpr std::uint64_t PIPELINE_BYTES = std::uint64_t{32} << 20;

// Estimated peak memory of decoding `facts` with a shrink-on-load factor and
// making the thumbnail.
std::uint64_t decode_memory(const ImageFacts& facts, int shrink);

// How to decode an image for a thumbnail that fits in box x box. Throws
// std::runtime_error when the image has an absurd size or its decode would
// need more than `budget` bytes.
DecodePlan plan_decode(const ImageFacts& facts, int box, std::uint64_t budget);

// Judges again once the decoder has read the header itself and reports
// `width` x `height` pixels (after shrinking by `shrink`): a decoder may find
// a larger canvas than the file's first header declared (a GIF frame beyond
// its logical screen). Throws like plan_decode.
void recheck_decode(ImageFacts facts, int shrink, int width, int height, std::uint64_t budget);

}  // namespace razorezi
