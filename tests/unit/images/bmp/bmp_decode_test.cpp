/*
 * Checks the libvips image that decode_bmp makes from BMP data: its format, its pixels, how long
 * they live and how bad data is refused. The input files are built in memory by bmp_file from
 * short descriptions, so no fixtures are read from disk. The last test decodes the same bytes with
 * ImageMagick as well and compares the two results pixel by pixel. Each test calls ensure_vips
 * before it touches an image, as libvips has to be started first.
 */
#include "images/bmp/bmp_decode.hpp"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <memory>
#include <string>
#include <vector>

#include "../facts/bmp_files.hpp"
#include "images/vips_runtime.hpp"

namespace razorezi {
namespace {

using namespace test_bmp;
using vips::VImage;

TEST(BmpDecode, GivesAnSrgbImageThatKeepsItsPixelsAfterTheFileIsGone) {
    ensure_vips();
    // Held by pointer so that the file can be destroyed while the image lives on.
    auto file = std::make_unique<std::string>(
        bmp_file({.bits = 32, .compression = 3, .info_size = 124, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                  .rows = {{0xFFFF0000, 0x8000FF00}, {0x400000FF, 0xFF804020}}}));
    const VImage image = decode_bmp(*file, DecodeTimeLimit::unlimited());
    // Has to happen before any pixel is read. libvips computes lazily, so an image that still
    // pointed into the file would only show it now, by reading freed memory.
    file.reset();
    EXPECT_EQ(image.width(), 2);
    EXPECT_EQ(image.height(), 2);
    EXPECT_EQ(image.bands(), 4);
    EXPECT_EQ(image.format(), VIPS_FORMAT_UCHAR);
    EXPECT_EQ(image.interpretation(), VIPS_INTERPRETATION_sRGB);
    // Read through an operation made from it: the pixels live as long as any image using them.
    const VImage flipped = image.flip(VIPS_DIRECTION_HORIZONTAL);
    // The flip swaps the columns, so x = 1 here is x = 0 in the file. That pixel is 0xFFFF0000
    // with alpha in the top byte: red 255, alpha 255. Its neighbour 0x8000FF00 gives green 255 and
    // alpha 0x80, which is 128.
    EXPECT_EQ(flipped.getpoint(1, 0), (std::vector<double>{255, 0, 0, 255}));
    EXPECT_EQ(flipped.getpoint(0, 0), (std::vector<double>{0, 255, 0, 128}));
    EXPECT_EQ(flipped.getpoint(1, 1), (std::vector<double>{0, 0, 255, 64}));
    EXPECT_EQ(flipped.getpoint(0, 1), (std::vector<double>{128, 64, 32, 255}));
}

TEST(BmpDecode, FailsWithARuntimeErrorForDataItRefuses) {
    ensure_vips();
    const std::string file = bmp_file({.rows = {{0xFF0000, 0x00FF00}}});
    // The only row is two pixels of 3 bytes plus 2 of padding. Without its last 5 bytes it keeps
    // 3, a single pixel of the two.
    EXPECT_THROW(decode_bmp(file.substr(0, file.size() - 5), DecodeTimeLimit::unlimited()), std::runtime_error);
    // 20 bytes hold the 14-byte file header and just 6 bytes of the info header.
    EXPECT_THROW(decode_bmp(file.substr(0, 20), DecodeTimeLimit::unlimited()), std::runtime_error);
}

// Red, green and blue of `image`, three bands whatever it held.
VImage colour_bands(const VImage& image) {
    // Drops an alpha band if there is one, so that both decoders' images have the same bands to
    // subtract.
    if (image.bands() >= 3) return image.extract_band(0, VImage::option()->set("n", 3));
    const VImage grey = image.extract_band(0);
    return grey.bandjoin({grey, grey});
}

// A VipsBlob is reference counted through the area it starts with, so it is released by dropping a
// reference and not by delete.
struct BlobUnref {
    void operator()(VipsBlob* blob) const { vips_area_unref(&blob->area); }
};

VImage through_magick(const std::string& file) {
    const std::unique_ptr<VipsBlob, BlobUnref> blob(vips_blob_copy(file.data(), file.size()));
    // copy_memory runs the whole decode here, so a loader error is thrown by this call and not by
    // some later reading of pixels.
    return VImage::magickload_buffer(blob.get()).copy_memory();
}

// A reading of the format checked against another decoder: ImageMagick,
// where the image library has it (the Linux builds). Channels of 5 and 6
// bits may differ by one: ImageMagick rounds their scaling to 8 bits down,
// we round to the nearest.
TEST(BmpDecode, AgreesWithImageMagickOnEveryKindWithoutAlpha) {
    ensure_vips();
    // The lookup gives 0 when this libvips was built without the loader. It needs ensure_vips
    // first, because the operations are registered at start-up.
    if (vips_type_find("VipsOperation", "magickload_buffer") == 0) GTEST_SKIP() << "no ImageMagick loader here";
    const std::vector<std::vector<std::uint32_t>> colours{{0xFF0000, 0x00FF00, 0x0000FF, 0x123456},
                                                         {0xFFFFFF, 0x000000, 0x804020, 0xC0FFEE},
                                                         {0x0A0B0C, 0xF0E0D0, 0x7F7F7F, 0x010203}};
    const std::vector<std::uint32_t> palette{0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
    const std::vector<std::vector<std::uint32_t>> indices{{0, 1, 2, 3}, {4, 5, 0, 1}, {2, 3, 4, 5}};
    struct Case {
        const char* name;
        BmpFile file;
        double tolerance = 0;
    };
    // Only the two 16-bit rows allow a difference of 1: the 5-bit value 16 scales to 131.6, which
    // is 132 rounded and 131 cut off. The RLE strings are given with their length, as they contain
    // zero bytes that would otherwise end them early.
    const Case cases[] = {
        {"24-bit", {.rows = colours}},
        {"24-bit, top-down", {.top_down = true, .rows = colours}},
        {"24-bit, core header", {.info_size = 12, .rows = colours}},
        {"1-bit", {.bits = 1, .palette = {0xFF8000, 0x0080FF}, .rows = {{0, 1, 1, 0, 1}, {1, 0, 0, 1, 1}}}},
        {"4-bit", {.bits = 4, .palette = palette, .colours_used = 6, .rows = indices}},
        {"8-bit", {.bits = 8, .palette = palette, .colours_used = 6, .rows = indices}},
        {"16-bit 5-5-5", {.bits = 16, .rows = {{0x7C00, 0x03E0, 0x001F, 0x4210}, {0x7FFF, 0x0000, 0x1234, 0x5678}}},
         1},
        {"16-bit 5-6-5", {.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
                          .rows = {{0xF800, 0x07E0, 0x001F, 0x8410}, {0xFFFF, 0x0000, 0x1234, 0x5678}}},
         1},
        {"32-bit", {.bits = 32, .rows = colours}},
        {"RLE8", {.bits = 8, .compression = 1, .palette = palette, .colours_used = 6,
                  .encoded = std::string("\x03\x01\x00\x00\x00\x03\x04\x05\x02\x00\x00\x01", 12), .width = 3,
                  .height = 2}},
        {"RLE4", {.bits = 4, .compression = 2, .palette = palette, .colours_used = 6,
                  .encoded = std::string("\x05\x12\x00\x00\x00\x03\x34\x50\x02\x33\x00\x01", 12), .width = 5,
                  .height = 2}},
    };
    for (const Case& c : cases) {
        const std::string file = bmp_file(c.file);
        const VImage ours = colour_bands(decode_bmp(file, DecodeTimeLimit::unlimited()));
        const VImage theirs = colour_bands(through_magick(file));
        // Sizes are checked first because libvips pads the smaller image with zeros when it
        // subtracts, which would blur a wrong size into a colour difference.
        ASSERT_EQ(ours.width(), theirs.width()) << c.name;
        ASSERT_EQ(ours.height(), theirs.height()) << c.name;
        // The largest absolute difference over all pixels and bands, so a single channel that is
        // off in either direction fails the case.
        EXPECT_LE((ours.cast(VIPS_FORMAT_INT) - theirs.cast(VIPS_FORMAT_INT)).abs().max(), c.tolerance) << c.name;
    }
}

}  // namespace
}  // namespace razorezi
