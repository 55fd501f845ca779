#include "images/qr_code.hpp"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <cstdint>
#include <string>

#include "images/icon_file.hpp"
#include "assets/logo.hpp"
#include "images/vips_runtime.hpp"

namespace razorezi {
namespace {

using vips::VImage;

VImage decode(const std::string& bytes) {
    ensure_vips();
    // Decoded at once: the loader does not copy the bytes, which may be a temporary.
    return VImage::new_from_buffer(bytes.data(), bytes.size(), "").copy_memory();
}

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

TEST(QrPng, SideFollowsTheSmallestVersionAtLevelM) {
    // Version 1 at level M holds 14 bytes, version 2 holds 26, version 3 holds 42.
    const std::pair<std::string, int> cases[] = {
        {std::string(14, 'a'), 200},
        {"http://192.168.1.20:8000", 232},  // the usual 24-character LAN URL
        {std::string(26, 'a'), 232},
        {std::string(27, 'a'), 264},
        {std::string(42, 'a'), 264},
        {std::string(43, 'a'), 296},
    };
    for (const auto& [text, side] : cases) {
        const VImage image = decode(generate_qr_png(text));
        EXPECT_EQ(image.width(), side) << text.size();
        EXPECT_EQ(image.height(), side) << text.size();
    }
}

TEST(QrPng, IsEightBitRgbVioletOnWhiteWithATwoModuleQuietZone) {
    const std::string png = generate_qr_png("http://10.0.0.1:8000");
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8);  // bit depth in IHDR
    EXPECT_EQ(png[25], 2);  // colour type: RGB, no alpha
    const VImage image = decode(png);
    ASSERT_EQ(image.bands(), 3);
    const auto light = image.getpoint(15, 15);  // inside the 16-pixel quiet zone
    EXPECT_EQ(light, (std::vector<double>{255, 255, 255}));
    const auto finder_corner = image.getpoint(16, 16);  // the finder pattern's dark corner
    EXPECT_EQ(finder_corner, (std::vector<double>{0x7c, 0x5c, 0xff}));
}

TEST(IconFile, HoldsSixSquarePngEntriesFittedFromTheLogo) {
    const std::string ico = build_ico(builtin_logo_png());
    ASSERT_GE(ico.size(), 6u + 6 * 16);
    EXPECT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\6\0", 6));
    for (std::size_t i = 0; i < ICON_SIZES.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        const int side = ICON_SIZES[i];
        EXPECT_EQ(static_cast<unsigned char>(ico[entry]), side % 256) << side;
        const std::uint32_t length = u32_at(ico, entry + 8);
        const std::uint32_t offset = u32_at(ico, entry + 12);
        ASSERT_LE(std::size_t{offset} + length, ico.size()) << side;
        const VImage image = decode(ico.substr(offset, length));
        EXPECT_EQ(image.width(), side);
        EXPECT_EQ(image.height(), side);
        EXPECT_EQ(image.bands(), 4);
        // The wide logo is centred: the top rows are transparent, the middle is not.
        EXPECT_EQ(image.getpoint(side / 2, 0)[3], 0) << side;
        EXPECT_GT(image.extract_band(3).crop(0, side / 2 - 1, side, 2).max(), 0) << side;
    }
}

TEST(IconFile, RefusesBytesThatAreNoImage) {
    EXPECT_THROW(build_ico("not a picture"), std::exception);
}

TEST(BuiltinLogo, Is779By266Rgba) {
    const std::string_view png = builtin_logo_png();
    ASSERT_GT(png.size(), 29u);
    EXPECT_EQ(png[25], 6);  // colour type: RGBA
    EXPECT_EQ(png[28], 0);  // not interlaced
    const VImage image = decode(std::string(png));
    EXPECT_EQ(image.width(), 779);
    EXPECT_EQ(image.height(), 266);
}

}  // namespace
}  // namespace razorezi
