/*
 * Sizes a thumbnail by arithmetic alone: how large the scaled image is, which square of it to
 * keep, and how far a decoder may shrink it beforehand.
 */
#include "images/facts/thumbnail_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace razorezi {

namespace {

int scaled_side(int side, int longer, int box) {
    const auto scaled = static_cast<int>(std::lround(static_cast<double>(side) * box / longer));
    // 1000 x 2 in a box of 200 scales to 0.4 rows, which rounds to 0.
    return std::max(1, scaled);
}

}  // namespace

FittedSize fit_within(int width, int height, int box) {
    if (width <= box && height <= box) return {width, height};
    if (width >= height) return {box, scaled_side(height, width, box)};
    return {scaled_side(width, height, box), box};
}

SquareCrop centred_square(int width, int height) {
    const int side = std::min(width, height);
    return {(width - side) / 2, (height - side) / 2, side};
}

int shrink_on_load_factor(int width, int height, FittedSize fitted) {
    for (const int factor : {8, 4, 2}) {
        // 4000 x 3000 fitted to 200 x 150 gives 8, as 500 >= 400 and 375 >= 300.
        if (width / factor >= 2 * fitted.width && height / factor >= 2 * fitted.height) return factor;
    }
    return 1;
}

}  // namespace razorezi
