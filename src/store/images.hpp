#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/native_file.hpp"

namespace razorezi {

class Thumbnailer;

// Writes razorezi_logo.ico into the resource folder when the logo file is
// there and the icon file is not; prints its one console line. Never throws.
void _ensure_ico();

// PNG bytes of the logo image: the logo file in the resource folder if it
// exists, else the built-in logo. Throws std::system_error when the logo
// file exists but cannot be read.
std::string logo_image_png();

// PNG bytes (8-bit RGB) of the QR code of `text`: level M, smallest version,
// 8 pixels per module, 2-module quiet zone, #7c5cff on white.
std::string generate_qr_png(const std::string& text);

// JPEG bytes (quality 80) of a size x size thumbnail of the raster image open
// in `file` (named `file_name` in messages), made by `thumbnailer`
// (thumbnailer.hpp), which every request shares: only JPEG, PNG, GIF, WebP, TIFF and BMP are
// decoded, never an image whose decode would pass the memory budget; a few
// decodes at a time; recent thumbnails of unchanged files come from memory.
// On failure prints the thumbnail console line and rethrows.
std::string generate_thumbnail(Thumbnailer& thumbnailer, platform::NativeFile file, std::string_view file_name,
                               int size = 200);

// The thumbnail console line for a file that could not be made into one.
void report_thumbnail_failure(std::string_view file_name, std::string_view text);

}  // namespace razorezi
