#include "store/images.hpp"

#include <stdexcept>

#include "embedded/resources_razorezi_logo_png.hpp"

namespace razorezi {

// Not built yet: the icon file and QR codes come with the image work.
void _ensure_ico() {}

std::string logo_image_png() { return std::string(embedded::resources_razorezi_logo_png); }

std::string generate_qr_png(const std::string&) { throw std::runtime_error("QR codes are not available yet"); }

}  // namespace razorezi
