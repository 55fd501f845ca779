/*
 * Checks the BMP decoder below the image library: decode_bmp_pixels takes the file's bytes and
 * gives width, height, bands and raw pixel data, compared here value by value. Most inputs are
 * built by bmp_file, and some are then cut short or patched at fixed header positions to make them
 * invalid. Files go through decode_exactly, which puts them in a buffer without a spare byte, so
 * over-reads show even when the result looks right. Broken data must end in a runtime error and a
 * spent time limit in DecodeTimedOut.
 */
#include "images/bmp/bmp_pixels.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../facts/bmp_files.hpp"

namespace razorezi {
namespace {

using namespace test_bmp;

using Colour = std::vector<int>;
using Picture = std::vector<std::vector<Colour>>;  // rows from the top

const Colour RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255}, WHITE{255, 255, 255}, BLACK{0, 0, 0};
const Colour BROWN{128, 64, 32};
// The picture most cases expect. RGB_VALUES writes it as 0xRRGGBB numbers, where 0x804020 is
// BROWN, and SIX_COLOURS with SIX_INDICES as a palette and positions in it. A change to one has to
// be made in all of them.
const Picture RGB_PICTURE{{RED, GREEN, BLUE}, {WHITE, BLACK, BROWN}};
const std::vector<std::vector<std::uint32_t>> RGB_VALUES{{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0, 0x804020}};
const std::vector<std::uint32_t> SIX_COLOURS{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x804020};
const std::vector<std::vector<std::uint32_t>> SIX_INDICES{{0, 1, 2}, {3, 4, 5}};

// Regroups the flat data into rows of colours, so that a failed comparison prints pixels. It
// trusts the declared size, so the data's length has to be checked beforehand.
Picture picture_of(const BmpPixels& pixels) {
    Picture picture;
    for (int y = 0; y < pixels.height; ++y) {
        auto& row = picture.emplace_back();
        for (int x = 0; x < pixels.width; ++x) {
            // Pixels lie row by row with their bands side by side: in a picture 3 wide with 3
            // bands, x = 2 and y = 1 starts at (1 * 3 + 2) * 3 = 15. The cast comes first so that
            // the product is not computed in int.
            const std::size_t at = (static_cast<std::size_t>(y) * pixels.width + x) * pixels.bands;
            row.emplace_back(pixels.data.begin() + static_cast<std::ptrdiff_t>(at),
                             pixels.data.begin() + static_cast<std::ptrdiff_t>(at + pixels.bands));
        }
    }
    return picture;
}

// Adds a fourth value to each pixel. The picture is taken by value, so the shared RGB_PICTURE
// stays as it is; alpha must have an entry for every pixel.
Picture with_alpha(Picture picture, const std::vector<std::vector<int>>& alpha) {
    for (std::size_t y = 0; y < picture.size(); ++y)
        for (std::size_t x = 0; x < picture[y].size(); ++x) picture[y][x].push_back(alpha[y][x]);
    return picture;
}

// Decoded from a buffer of exactly the file's size, so that the address
// sanitizer reports any read past its end.
BmpPixels decode_exactly(const std::string& file) {
    // A std::string would not do, since it keeps a zero after its last character and reading one
    // byte too far would go unnoticed. The buffer is freed on return, so a result that still
    // pointed into it would be caught as well.
    const auto bytes = std::make_unique<char[]>(file.size());
    file.copy(bytes.get(), file.size());
    return decode_bmp_pixels(std::string_view(bytes.get(), file.size()), DecodeTimeLimit::unlimited());
}

void expect_picture(const std::string& file, const Picture& expected, const char* name) {
    const BmpPixels pixels = decode_exactly(file);
    // Must hold before picture_of, which would otherwise index past the end of data that is too
    // short.
    ASSERT_EQ(pixels.data.size(), static_cast<std::size_t>(pixels.width) * pixels.height * pixels.bands) << name;
    EXPECT_EQ(picture_of(pixels), expected) << name;
}

// The offset of the pixel data is the four bytes from position 10 of the file header. Replacing
// four bytes by four leaves everything behind them in place.
std::string with_pixel_offset(std::string file, std::uint32_t offset) {
    return file.replace(10, 4, le(offset, 4));
}

// Width and height are the 4-byte fields at 18 and 22, after the 14-byte file header and the info
// header's own size. This fits headers of 40 bytes or more; the 12-byte core header stores them in
// 2 bytes each. The pixel data is left alone, so the header then claims more than the file holds.
std::string with_size(std::string file, std::uint32_t width, std::uint32_t height) {
    return file.replace(18, 8, le(width, 4) + le(height, 4));
}

// The expected picture also fixes the number of bands, since its colours have three values without
// alpha and four with it.
struct Case {
    const char* name;
    BmpFile file;
    Picture expected;
};

TEST(BmpPixels, DecodesEachKindToItsExactPixels) {
    const Colour LIGHT{240, 224, 208};
    // Masks in the order red, green, blue, alpha, with red in the lowest byte, the reverse of the
    // usual layout.
    const std::vector<std::uint32_t> abgr{0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    // Narrow channels are scaled to 8 bits and rounded to the nearest: 16 of 31 gives 131.6, so
    // 132, and 32 of 63 gives 129.5, so 130. An alpha mask over pixels whose alpha is all zero
    // counts as no alpha, or the picture would be invisible. RLE data starts with the bottom row,
    // while the expected pictures start with the top one.
    const Case cases[] = {
        {"24-bit, bottom-up", {.rows = RGB_VALUES}, RGB_PICTURE},
        {"24-bit, top-down", {.top_down = true, .rows = RGB_VALUES}, RGB_PICTURE},
        {"24-bit, V5 header", {.info_size = 124, .rows = RGB_VALUES}, RGB_PICTURE},
        {"24-bit, core header", {.info_size = 12, .rows = RGB_VALUES}, RGB_PICTURE},
        {"1-bit, ten pixels over two bytes",
         {.bits = 1, .palette = {0x000000, 0xF0E0D0}, .rows = {{1, 0, 1, 1, 0, 0, 0, 0, 0, 1}}},
         {{LIGHT, BLACK, LIGHT, LIGHT, BLACK, BLACK, BLACK, BLACK, BLACK, LIGHT}}},
        {"4-bit, six colours used", {.bits = 4, .palette = SIX_COLOURS, .colours_used = 6, .rows = SIX_INDICES},
         RGB_PICTURE},
        {"8-bit, six colours used", {.bits = 8, .palette = SIX_COLOURS, .colours_used = 6, .rows = SIX_INDICES},
         RGB_PICTURE},
        {"8-bit, top-down",
         {.bits = 8, .top_down = true, .palette = SIX_COLOURS, .colours_used = 6, .rows = SIX_INDICES},
         RGB_PICTURE},
        {"8-bit, core header with fewer entries stored than it declares",
         {.bits = 8, .info_size = 12, .palette = SIX_COLOURS, .rows = SIX_INDICES}, RGB_PICTURE},
        {"8-bit, entries declared but not stored before the pixels are black",
         {.bits = 8, .palette = {0xFF0000, 0x00FF00}, .rows = {{0, 1, 2}, {1, 0, 7}}},
         {{RED, GREEN, BLACK}, {GREEN, RED, BLACK}}},
        {"8-bit, indices past the palette are black",
         {.bits = 8, .palette = {0xFF0000, 0x00FF00}, .colours_used = 2, .rows = {{0, 1, 200}, {1, 0, 2}}},
         {{RED, GREEN, BLACK}, {GREEN, RED, BLACK}}},
        {"16-bit 5-5-5, the top bit unused",
         {.bits = 16, .rows = {{0x7C00, 0x03E0, 0x801F}, {0x7FFF, 0x0000, 16 << 10 | 8 << 5 | 4}}},
         {{RED, GREEN, BLUE}, {WHITE, BLACK, {132, 66, 33}}}},
        {"16-bit 5-6-5 bit fields",
         {.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
          .rows = {{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0x0000, 16 << 11 | 32 << 5 | 8}}},
         {{RED, GREEN, BLUE}, {WHITE, BLACK, {132, 130, 66}}}},
        {"32-bit, the fourth byte unused",
         {.bits = 32, .rows = {{0xAAFF0000, 0x0000FF00, 0x010000FF}, {0xFFFFFFFF, 0xFF000000, 0x00804020}}},
         RGB_PICTURE},
        {"32-bit bit fields with alpha, V5 header",
         {.bits = 32, .compression = 3, .info_size = 124, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
          .rows = {{0xFFFF0000, 0x8000FF00, 0x000000FF}, {0xFFFFFFFF, 0xFF000000, 0x40804020}}},
         with_alpha(RGB_PICTURE, {{255, 128, 0}, {255, 255, 64}})},
        {"32-bit bit fields with an alpha mask over zero alpha",
         {.bits = 32, .compression = 3, .info_size = 124, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
          .rows = RGB_VALUES},
         RGB_PICTURE},
        {"32-bit alpha bit fields after a 40-byte header, red in the low byte",
         {.bits = 32, .compression = 6, .masks = abgr,
          .rows = {{0xFF0000FF, 0xFF00FF00, 0xFFFF0000}, {0xFFFFFFFF, 0xFF000000, 0xFF204080}}},
         with_alpha(RGB_PICTURE, {{255, 255, 255}, {255, 255, 255}})},
        {"32-bit uncompressed, V4 header: its colour masks ignored, its alpha mask kept",
         {.bits = 32, .info_size = 108, .masks = abgr,
          .rows = {{0x80FF0000, 0x8000FF00, 0x800000FF}, {0x80FFFFFF, 0x80000000, 0x80804020}}},
         with_alpha(RGB_PICTURE, {{128, 128, 128}, {128, 128, 128}})},
        // A delta 1 right and 1 up past the bottom row, a run of 6 clipped to
        // 3, end of line; a literal of 3 and its pad byte; end of bitmap.
        {"RLE8: a delta, a clipped run, a literal; skipped pixels black",
         {.bits = 8, .compression = 1, .palette = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF},
          .encoded = std::string("\x00\x02\x01\x01\x06\x01\x00\x00"
                                 "\x00\x03\x02\x03\x01\x00\x00\x01",
                                 16),
          .width = 4, .height = 3},
         {{GREEN, BLUE, RED, BLACK}, {BLACK, RED, RED, RED}, {BLACK, BLACK, BLACK, BLACK}}},
        // Bottom: a run of 5 alternating 1 and 2, end of line. Top: a literal
        // of 3 in two bytes, a run of 2, end of bitmap.
        {"RLE4: alternating runs and a literal",
         {.bits = 4, .compression = 2, .palette = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF},
          .encoded = std::string("\x05\x12\x00\x00"
                                 "\x00\x03\x31\x20\x02\x33\x00\x01",
                                 12),
          .width = 5, .height = 2},
         {{BLUE, RED, GREEN, BLUE, BLUE}, {RED, GREEN, RED, GREEN, RED}}},
    };
    // The ASSERT in expect_picture leaves only that helper, so the remaining kinds are still
    // checked after a failure.
    for (const Case& c : cases) expect_picture(bmp_file(c.file), c.expected, c.name);
}

TEST(BmpPixels, TakesALastRowWithoutItsPaddingButNotOneByteLess) {
    const std::string file = bmp_file({.rows = RGB_VALUES});  // rows of 9 bytes padded to 12
    // The two rows take 24 bytes. Without 3 of them the last still has its 9 bytes of colour;
    // without 4 its final pixel lacks a byte and the file must be refused.
    expect_picture(file.substr(0, file.size() - 3), RGB_PICTURE, "padding missing");
    EXPECT_THROW(decode_exactly(file.substr(0, file.size() - 4)), std::runtime_error);
}

TEST(BmpPixels, RefusesDataItCannotDecodeSafely) {
    const std::string rgb = bmp_file({.rows = RGB_VALUES});
    const std::string one_row = bmp_file({.rows = {RGB_VALUES[0]}});  // 9 bytes and 3 of padding
    // Has no rows to take a size from, so width and height are given outright. The lambda below
    // copies it for each case and fills in only the encoded data.
    const BmpFile rle{.bits = 8, .compression = 1, .palette = {0xFFFFFF, 0xFF0000}, .width = 4, .height = 3};
    auto rle_with = [&](std::string encoded) {
        BmpFile f = rle;
        f.encoded = std::move(encoded);
        return bmp_file(f);
    };
    // The offsets count from the start of the file. A 40-byte info header covers 14 to 53, so 30
    // lies inside it; three masks of 4 bytes follow from 54, so 14 + 40 + 8 = 62 lands on the
    // third. The cuts include the padding: 6 bytes off a 12-byte row leave two pixels of three,
    // and 4 bytes off the single row leave 8 of its 9.
    const std::pair<const char*, std::string> cases[] = {
        {"rows a pixel short", rgb.substr(0, rgb.size() - 6)},
        {"a single row a byte short", one_row.substr(0, one_row.size() - 4)},
        {"pixel data past the end of the file", with_pixel_offset(rgb, 0x7FFFFFFF)},
        {"pixel data inside the info header", with_pixel_offset(rgb, 30)},
        {"pixel data inside the masks after the header",
         with_pixel_offset(bmp_file({.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
                                     .rows = {{0, 0}}}),
                           14 + 40 + 8)},
        {"a colour mask with a gap",
         bmp_file({.bits = 16, .compression = 3, .masks = {0xF00F, 0x00F0, 0x0F00}, .rows = {{0, 0}}})},
        {"more pixels than any image decoded here", with_size(rgb, 20000, 20000)},
        {"a large image without its rows", with_size(rgb, 10000, 10000)},
        {"RLE8 ending before its last row", rle_with(std::string("\x04\x01\x00\x00", 4))},
        {"RLE8 literal running past the data", rle_with(std::string("\x00\x05\x01\x01", 4))},
        {"RLE8 delta cut short", rle_with(std::string("\x00\x02\x01", 3))},
        {"RLE8 with no data at all", rle_with("")},
    };
    // An EXPECT inside the loop, so one file that is wrongly accepted does not hide the others.
    for (const auto& [name, file] : cases) EXPECT_THROW(decode_exactly(file), std::runtime_error) << name;
}

// Our own decoder keeps to the decode's time limit too, rows and runs alike.
TEST(BmpPixels, StopsOnceItsTimeLimitHasPassed) {
    // One file for each of the two decoding paths, plain rows and RLE runs, since both have to
    // look at the limit. Both are valid and small, so nothing but the limit can stop them.
    const std::pair<const char*, std::string> files[] = {
        {"rows", bmp_file({.rows = RGB_VALUES})},
        {"RLE8", bmp_file({.bits = 8, .compression = 1, .palette = {0xFFFFFF, 0xFF0000},
                           .encoded = std::string("\x03\x01\x00\x00\x03\x00\x00\x01", 8), .width = 3, .height = 2})},
    };
    // A limit of zero has already passed when decoding starts, so the test needs no sleep and does
    // not depend on the machine's speed.
    const DecodeTimeLimit spent(std::chrono::nanoseconds(0));
    for (const auto& [name, file] : files) {
        EXPECT_THROW(decode_bmp_pixels(file, spent), DecodeTimedOut) << name;
        // The same file decodes without a limit, which shows that the exception above came from
        // the time and not from the data.
        EXPECT_EQ(decode_exactly(file).width, 3) << name;
    }
}

}  // namespace
}  // namespace razorezi
