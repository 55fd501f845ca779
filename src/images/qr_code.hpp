#pragma once

#include <string>

namespace razorezi {

// PNG bytes (8-bit RGB) of the QR code of `text`: level M, smallest version,
// 8 pixels per module, 2-module quiet zone, #7c5cff on white.
std::string generate_qr_png(const std::string& text);

}  // namespace razorezi
