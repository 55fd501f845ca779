#pragma once

#include "images/facts/byte_source.hpp"
#include "images/facts/decode_estimate.hpp"
#include "images/facts/raster_format.hpp"

namespace razorezi {

// What decoding the image in `source` will cost, read from its header alone
// (a few small reads). Throws std::runtime_error for a header that is broken
// or that no decoder here would accept.
ImageFacts read_image_facts(RasterFormat format, const ByteSource& source);

// The same for each format (JPEG in jpeg_header.hpp).
ImageFacts read_png_facts(const ByteSource& source);
ImageFacts read_gif_facts(const ByteSource& source);
ImageFacts read_webp_facts(const ByteSource& source);
ImageFacts read_tiff_facts(const ByteSource& source);
ImageFacts read_bmp_facts(const ByteSource& source);

}  // namespace razorezi
