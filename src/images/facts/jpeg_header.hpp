#pragma once

#include "images/facts/byte_source.hpp"
#include "images/facts/decode_estimate.hpp"

namespace razorezi {

// Reads a JPEG's markers up to its first scan. A progressive frame (SOF2,
// SOF6, SOF10, SOF14) or a first scan that leaves components for later scans
// makes the decoder keep the whole image's DCT coefficients (2 bytes each, at
// full size whatever it shrinks on load), which count as fixed bytes, as do
// the metadata segments it keeps. Throws std::runtime_error when the markers
// are broken or no frame comes before the first scan.
ImageFacts read_jpeg_facts(const ByteSource& source);

}  // namespace razorezi
