#pragma once

#include <cassert>
#include <cstddef>

#include "images/bmp/bmp_colours.hpp"
#include "images/bmp/bmp_image.hpp"

namespace razorezi {

// The decoded image as it is filled in, addressed by stored row: a bottom-up
// file stores its bottom row first. Pixels never set stay black.
class BmpCanvas {
public:
    // `width` x `height` x `bands` bytes, checked against overflow by the caller.
    BmpCanvas(int width, int height, int bands, bool top_down);

    int width() const { return pixels_.width; }
    int height() const { return pixels_.height; }

    void put(int x, int stored_row, Rgba colour) {
        assert(x >= 0 && x < pixels_.width && stored_row >= 0 && stored_row < pixels_.height);
        const int y = top_down_ ? stored_row : pixels_.height - 1 - stored_row;
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels_.width) +
                                static_cast<std::size_t>(x)) *
                               static_cast<std::size_t>(pixels_.bands);
        unsigned char* pixel = pixels_.data.data() + at;
        pixel[0] = colour.red;
        pixel[1] = colour.green;
        pixel[2] = colour.blue;
        if (pixels_.bands == 4) {
            pixel[3] = colour.alpha;
            any_alpha_ |= colour.alpha != 0;
        }
    }

    // The pixels; an alpha band that is zero throughout is dropped, as
    // writers that leave the alpha bits unset mean an opaque image.
    BmpPixels finish() &&;

private:
    BmpPixels pixels_;
    bool top_down_;
    bool any_alpha_ = false;
};

}  // namespace razorezi
