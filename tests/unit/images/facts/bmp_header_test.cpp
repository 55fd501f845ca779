/*
 * Checks read_bmp_layout against headers built in memory: where palette, masks and pixels lie,
 * which width, height and masks come out, and when a file is refused. The size tests join
 * bmp_header with a SparseSource, which claims any file length without holding the bytes, while
 * the offset test reads whole small files from test_bmp::bmp_file. Expected values are written as
 * sums of header, palette and row bytes, so a failure shows which part moved. Refusals are
 * expected as std::runtime_error.
 */
#include "images/facts/bmp_header.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bmp_files.hpp"
#include "image_headers.hpp"

namespace razorezi {
namespace {

using namespace test_headers;

// Rows are padded to 4 bytes: 33 pixels of 1 bit need 33 bits, so two 32-bit words or 8 bytes, and
// 10 rows take 80. RLE8 has no fixed row size, so the end is an upper bound of 2 bytes per pixel
// plus 2 per row and 2 at the close: 22 * 10 + 2 for 10 x 10.
TEST(BmpLayout, EndsWhereHeaderPaletteAndPaddedRowsEnd) {
    struct Case {
        const char* name;
        Bmp bmp;
        std::uint64_t end;
    };
    const Case cases[] = {
        {"24-bit, rows padded from 9 to 12 bytes", {.width = 3, .height = 2, .bits = 24}, 54 + 24},
        {"top-down 24-bit", {.width = 3, .height = -2, .bits = 24}, 54 + 24},
        {"1-bit with a 2-colour palette", {.width = 33, .height = 10, .bits = 1}, 54 + 8 + 80},
        {"8-bit with 16 colours used", {.width = 4, .height = 4, .bits = 8, .colours_used = 16}, 54 + 64 + 16},
        {"16-bit with masks after the header", {.width = 2, .height = 2, .bits = 16, .compression = 3}, 54 + 12 + 8},
        {"32-bit, V5 header", {.width = 2, .height = 2, .bits = 32, .info_size = 124}, 14 + 124 + 16},
        {"RLE8, worst case", {.width = 10, .height = 10, .bits = 8, .compression = 1}, 54 + 1024 + 22 * 10 + 2},
        {"OS/2 core header", {.width = 2, .height = 2, .bits = 24, .info_size = 12}, 26 + 16},
    };
    for (const Case& c : cases) {
        std::string header = bmp_header(c.bmp);
        // bmp_header writes width and height as 32-bit fields and merely cuts the info header to
        // 12 bytes, so the core form is rebuilt here: 4 + 2 + 2 + 2 + 2 = 12 bytes after the 14 of
        // the file header.
        if (c.bmp.info_size == 12) {  // core header: 16-bit sizes, no compression fields
            header = header.substr(0, 14) + le(12, 4) + le(c.bmp.width, 2) + le(c.bmp.height, 2) + le(1, 2) +
                     le(c.bmp.bits, 2);
            // Byte 10 of the file header holds the pixel offset, 14 + 12 = 26 as a 24-bit image
            // has no palette.
            header.replace(10, 4, le(26, 4));
        }
        // The file is given exactly the expected length, so the check against oversized files
        // cannot get in the way of a correct layout.
        const BmpLayout layout = read_bmp_layout(SparseSource(header, c.end));
        EXPECT_EQ(layout.end, c.end) << c.name;
        EXPECT_EQ(layout.width, c.bmp.width) << c.name;
        // A negative height marks top-down rows; the layout reports the count of rows, so -2 is
        // expected as 2.
        EXPECT_EQ(layout.height, c.bmp.height < 0 ? -c.bmp.height : c.bmp.height) << c.name;
    }
}

// Offsets follow from the headers: 14 + 40 = 54, plus 12 for three masks (66) or 16 for four (70).
// V4 and V5 headers hold the masks inside, so nothing is added to 14 + 108 = 122 or 14 + 124 =
// 138. An uncompressed 32-bit file yields its alpha mask alone, the colour masks staying 0.
TEST(BmpLayout, LocatesPaletteMasksAndPixels) {
    struct Case {
        const char* name;
        test_bmp::BmpFile file;
        std::uint64_t palette_offset;
        std::uint64_t palette_entries;
        int entry_bytes;
        BmpMasks masks;
    };
    // Masks in the order red, green, blue, alpha.
    const std::vector<std::uint32_t> argb{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    const Case cases[] = {
        {"8-bit, 6 colours used",
         {.bits = 8, .palette = std::vector<std::uint32_t>(6), .colours_used = 6, .rows = {{0}}},
         54, 6, 4, {}},
        {"8-bit, core header",
         {.bits = 8, .info_size = 12, .palette = std::vector<std::uint32_t>(256), .rows = {{0}}},
         26, 256, 3, {}},
        {"16-bit bit fields after the header",
         {.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x1F}, .rows = {{0}}},
         66, 0, 4, {0xF800, 0x07E0, 0x1F, 0}},
        {"32-bit alpha bit fields after the header",
         {.bits = 32, .compression = 6, .masks = argb, .rows = {{0}}},
         70, 0, 4, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"32-bit bit fields, top-down V5 header",
         {.bits = 32, .compression = 3, .info_size = 124, .top_down = true, .masks = argb, .rows = {{0}}},
         138, 0, 4, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"32-bit uncompressed, V4 header: only its alpha mask",
         {.bits = 32, .info_size = 108, .masks = argb, .rows = {{0}}},
         122, 0, 4, {0, 0, 0, 0xFF000000}},
    };
    for (const Case& c : cases) {
        const std::string file = test_bmp::bmp_file(c.file);
        const BmpLayout layout = read_bmp_layout(MemoryByteSource(file));
        EXPECT_EQ(layout.top_down, c.file.top_down) << c.name;
        EXPECT_EQ(layout.compression, c.file.compression) << c.name;
        // Pixels follow the palette directly: 54 + 6 * 4 = 78 with six colours, 26 + 256 * 3 = 794
        // with a core header, whose entries have no fourth byte. Without a palette both offsets
        // are equal.
        EXPECT_EQ(layout.pixel_offset, c.palette_offset + c.file.palette.size() * c.entry_bytes) << c.name;
        EXPECT_EQ(layout.palette_offset, c.palette_offset) << c.name;
        EXPECT_EQ(layout.palette_entries, c.palette_entries) << c.name;
        EXPECT_EQ(layout.palette_entry_bytes, c.entry_bytes) << c.name;
        EXPECT_EQ(layout.masks.red, c.masks.red) << c.name;
        EXPECT_EQ(layout.masks.green, c.masks.green) << c.name;
        EXPECT_EQ(layout.masks.blue, c.masks.blue) << c.name;
        EXPECT_EQ(layout.masks.alpha, c.masks.alpha) << c.name;
    }
}

// The slack is inclusive: 58 + BMP_TRAILING_SLACK bytes pass and one more is refused. The check
// works in one direction only, so a file cut short passes.
TEST(BmpLayout, RefusesAFileLargerThanItsHeaderImplies) {
    const Bmp pixel{};  // 1 x 1, 24-bit: 54 + 4 bytes
    EXPECT_NO_THROW(read_bmp_layout(SparseSource(bmp_header(pixel), 58)));
    EXPECT_NO_THROW(read_bmp_layout(SparseSource(bmp_header(pixel), 58 + BMP_TRAILING_SLACK)));
    EXPECT_THROW(read_bmp_layout(SparseSource(bmp_header(pixel), 58 + BMP_TRAILING_SLACK + 1)), std::runtime_error);
    EXPECT_THROW(read_bmp_layout(SparseSource(bmp_header(pixel), std::uint64_t{1} << 30)), std::runtime_error);
    // A shorter file is the decoder's business (it reports the missing rows).
    EXPECT_NO_THROW(read_bmp_layout(SparseSource(bmp_header({.width = 100, .height = 100}), 100)));
}

// Each entry changes the valid 1 x 1 default just enough to be refused. INT32_MIN stands out among
// the heights because its positive counterpart does not fit in 32 bits.
TEST(BmpLayout, RefusesCodingsNoDecoderHereAccepts) {
    const Bmp cases[] = {
        {.bits = 7},
        {.bits = 24, .compression = 1},   // RLE8 needs 8 bits
        {.bits = 24, .compression = 4},   // embedded JPEG
        {.bits = 24, .compression = 5},   // embedded PNG
        {.bits = 8, .colours_used = 100000},
        {.info_size = 20},
        {.width = 0},
        {.width = -5},
        {.height = INT32_MIN},
    };
    // 1000 is a minimum: the header with 100000 colours is 54 + 400000 bytes long, and
    // SparseSource takes the larger of the two sizes.
    for (const Bmp& b : cases) EXPECT_THROW(read_bmp_layout(SparseSource(bmp_header(b), 1000)), std::runtime_error);
}

}  // namespace
}  // namespace razorezi
