/*
 * Allocates the zero-filled pixel buffer that put() writes into, and gives it up once decoding
 * ends. On the way out, four bands shrink to three if no alpha byte above zero was put.
 */
#include "images/bmp/bmp_canvas.hpp"

#include <utility>

namespace razorezi {

BmpCanvas::BmpCanvas(int width, int height, int bands, bool top_down)
    : pixels_{width, height, bands,
              std::vector<unsigned char>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                         static_cast<std::size_t>(bands))},
      top_down_(top_down) {}

BmpPixels BmpCanvas::finish() && {
    if (pixels_.bands == 4 && !any_alpha_) {
        std::vector<unsigned char>& data = pixels_.data;
        const std::size_t count = data.size() / 4;
        // Ascending order matters: pixel 1 goes from bytes 4..6 to 3..5, so a write lands only on
        // bytes already read.
        for (std::size_t i = 0; i < count; ++i) {  // in place: each pixel moves to a lower address
            data[3 * i] = data[4 * i];
            data[3 * i + 1] = data[4 * i + 1];
            data[3 * i + 2] = data[4 * i + 2];
        }
        data.resize(3 * count);
        pixels_.bands = 3;
    }
    return std::move(pixels_);
}

}  // namespace razorezi
