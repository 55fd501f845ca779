#include "images/bmp/bmp_decode.hpp"

#include <memory>

#include "images/bmp/bmp_pixels.hpp"

namespace razorezi {

namespace {

void free_pixels(VipsImage*, void* pixels) { delete static_cast<BmpPixels*>(pixels); }

}  // namespace

vips::VImage decode_bmp(std::string_view file, const DecodeTimeLimit& limit) {
    auto pixels = std::make_unique<BmpPixels>(decode_bmp_pixels(file, limit));
    VipsImage* image = vips_image_new_from_memory(pixels->data.data(), pixels->data.size(), pixels->width,
                                                  pixels->height, pixels->bands, VIPS_FORMAT_UCHAR);
    if (image == nullptr) throw vips::VError();
    // The image keeps the pixels until it closes, as the images made from it do.
    g_signal_connect(image, "postclose", G_CALLBACK(free_pixels), pixels.release());
    const vips::VImage owned(image);
    return owned.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

}  // namespace razorezi
