#include "images/qr_code.hpp"

#include <qrcodegen.hpp>
#include <vips/vips8>

#include <cstdint>
#include <vector>

#include "images/vips_blob.hpp"
#include "images/vips_runtime.hpp"

namespace razorezi {

namespace {

constexpr int PIXELS_PER_MODULE = 8;
constexpr int QUIET_ZONE_MODULES = 2;
constexpr std::uint8_t DARK[3] = {0x7c, 0x5c, 0xff};
constexpr std::uint8_t LIGHT[3] = {0xff, 0xff, 0xff};

// Level M, smallest version that holds the text, no boosting of the level.
qrcodegen::QrCode encode(const std::string& text) {
    using qrcodegen::QrCode;
    return QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(text.c_str()), QrCode::Ecc::MEDIUM,
                                  QrCode::MIN_VERSION, QrCode::MAX_VERSION, -1, false);
}

// One RGB row per pixel row; modules drawn as 8 x 8 squares inside the quiet zone.
std::vector<std::uint8_t> draw(const qrcodegen::QrCode& code, int side) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        const int module_y = y / PIXELS_PER_MODULE - QUIET_ZONE_MODULES;
        for (int x = 0; x < side; ++x) {
            const int module_x = x / PIXELS_PER_MODULE - QUIET_ZONE_MODULES;
            // getModule answers false (light) outside the symbol, which is the quiet zone.
            const std::uint8_t* colour = code.getModule(module_x, module_y) ? DARK : LIGHT;
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * side + x) * 3];
            pixel[0] = colour[0];
            pixel[1] = colour[1];
            pixel[2] = colour[2];
        }
    }
    return pixels;
}

}  // namespace

std::string generate_qr_png(const std::string& text) {
    ensure_vips();
    const qrcodegen::QrCode code = encode(text);
    const int side = (code.getSize() + 2 * QUIET_ZONE_MODULES) * PIXELS_PER_MODULE;
    const std::vector<std::uint8_t> pixels = draw(code, side);
    const vips::VImage image =
        vips::VImage::new_from_memory(const_cast<std::uint8_t*>(pixels.data()), pixels.size(), side, side, 3,
                                      VIPS_FORMAT_UCHAR)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    return take_blob(image.pngsave_buffer(vips::VImage::option()->set("strip", true)));
}

}  // namespace razorezi
