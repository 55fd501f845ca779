#pragma once

#include <string>

namespace razorezi {

// Writes razorezi_logo.ico into the resource folder when it is missing.
void _ensure_ico();

// PNG bytes of the logo image: the logo file in the resource folder if it
// exists, else the built-in logo.
std::string logo_image_png();

// PNG bytes of the QR code of `text`.
std::string generate_qr_png(const std::string& text);

}  // namespace razorezi
