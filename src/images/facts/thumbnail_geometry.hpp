#pragma once

namespace razorezi {

// The fit step of a thumbnail: an image larger than box x box in either
// direction shrinks, keeping its aspect ratio, until the longer side is `box`
// (the shorter side rounded, at least 1); a smaller image keeps its size.
struct FittedSize {
    int width;
    int height;
};
FittedSize fit_within(int width, int height, int box);

// The centred square of a width x height image; an odd difference leaves the
// extra column on the right or the extra row at the bottom.
struct SquareCrop {
    int left;
    int top;
    int side;
};
SquareCrop centred_square(int width, int height);

// The shrink-on-load factor of the JPEG and WebP decoders (1, 2, 4 or 8) that still leaves
// at least twice the fitted size for the Lanczos reduction to work on.
int shrink_on_load_factor(int width, int height, FittedSize fitted);

}  // namespace razorezi
