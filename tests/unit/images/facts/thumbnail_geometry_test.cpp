/*
 * Checks the arithmetic that sizes a thumbnail: fitting into a box, cutting a centred square and
 * choosing how far the decoder may shrink. The functions work on plain numbers, so no image is
 * needed.
 */
#include "images/facts/thumbnail_geometry.hpp"

#include <gtest/gtest.h>

namespace razorezi {
namespace {

// The shorter side is rounded to the nearest pixel, 199 * 200 / 300 = 132.67 giving 133, but is
// kept at 1 or more: 1 x 5000 would otherwise come out 0 wide.
TEST(FitWithin, ShrinksTheLongerSideToTheBoxAndNeverEnlarges) {
    struct Case {
        int width, height, fitted_width, fitted_height;
    };
    const Case cases[] = {
        {4000, 3000, 200, 150}, {3000, 4000, 150, 200}, {201, 1, 200, 1},  {1, 5000, 1, 200},
        {120, 80, 120, 80},     {200, 200, 200, 200},   {50, 50, 50, 50},  {400, 400, 200, 200},
        {201, 200, 200, 199},   {1000, 3, 200, 1},      {300, 199, 200, 133},
    };
    for (const auto& c : cases) {
        const FittedSize fitted = fit_within(c.width, c.height, 200);
        EXPECT_EQ(fitted.width, c.fitted_width) << c.width << "x" << c.height;
        EXPECT_EQ(fitted.height, c.fitted_height) << c.width << "x" << c.height;
    }
}

// Half the surplus, rounded down, goes before the square: 7 - 4 = 3 gives left = 1 and leaves two
// columns on the right.
TEST(CentredSquare, CutsTheOddPixelOnTheRightOrAtTheBottom) {
    struct Case {
        int width, height, left, top, side;
    };
    const Case cases[] = {
        {200, 150, 25, 0, 150}, {150, 200, 0, 25, 150}, {120, 80, 20, 0, 80},
        {200, 1, 99, 0, 1},     {7, 4, 1, 0, 4},        {5, 5, 0, 0, 5},
    };
    for (const auto& c : cases) {
        const SquareCrop square = centred_square(c.width, c.height);
        EXPECT_EQ(square.left, c.left) << c.width << "x" << c.height;
        EXPECT_EQ(square.top, c.top) << c.width << "x" << c.height;
        EXPECT_EQ(square.side, c.side) << c.width << "x" << c.height;
    }
}

TEST(ShrinkOnLoad, LeavesTwiceTheFittedSizeForTheLanczosStep) {
    // 4000 / 8 = 500 is still at least 2 * 200. At 1600 a factor of 8 would leave 200, so 4 is
    // taken, and 799 / 2 falls just short of 400.
    EXPECT_EQ(shrink_on_load_factor(4000, 3000, {200, 150}), 8);
    EXPECT_EQ(shrink_on_load_factor(1600, 1200, {200, 150}), 4);
    EXPECT_EQ(shrink_on_load_factor(799, 600, {200, 150}), 1);
    EXPECT_EQ(shrink_on_load_factor(120, 80, {120, 80}), 1);
    // A long strip is limited by its short side.
    EXPECT_EQ(shrink_on_load_factor(8000, 16, {200, 1}), 8);
    // 7 / 4 = 1.75 is below twice the fitted height of 1, while 7 / 2 = 3.5 is enough.
    EXPECT_EQ(shrink_on_load_factor(8000, 7, {200, 1}), 2);
}

}  // namespace
}  // namespace razorezi
