#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace razorezi {

// The raster formats whose decoders may run on share files.
enum class RasterFormat { jpeg, png, gif, webp, tiff, bmp };

// Recognises a format by the file's first bytes (16 are enough); nullopt for
// anything else, documents and vector formats included.
std::optional<RasterFormat> sniff_raster_format(std::string_view head);

struct PixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Width and height declared in a BMP header (a top-down image has a negative
// height); nullopt when the header is too short.
std::optional<PixelSize> bmp_declared_size(std::string_view head);

}  // namespace razorezi
