/*
 * Checks how a file's format is told from its first bytes, and how a BMP's size is read from the
 * start of its header. sniff_raster_format answers with no value for whatever it does not know,
 * and bmp_declared_size does so for a header that is too short.
 */
#include "images/facts/raster_format.hpp"

#include <gtest/gtest.h>

#include <string>

namespace razorezi {
namespace {

using namespace std::string_literals;

TEST(SniffRasterFormat, KnowsTheSixRasterSignaturesAndNothingElse) {
    // The s suffix keeps the zero bytes inside the literals; a plain C string would end at the
    // first one. RIFF alone is not enough, as WAVE shares it, and two JPEG bytes are too few.
    const std::pair<std::string, std::optional<RasterFormat>> cases[] = {
        {"\xff\xd8\xff\xe0\0\x10JFIF"s, RasterFormat::jpeg},
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, RasterFormat::png},
        {"GIF89a\x01\0\x01\0"s, RasterFormat::gif},
        {"GIF87a"s, RasterFormat::gif},
        {"RIFF\x24\0\0\0WEBPVP8 "s, RasterFormat::webp},
        {"II*\0\x08\0\0\0"s, RasterFormat::tiff},
        {"MM\0*\0\0\0\x08"s, RasterFormat::tiff},
        {"BM\x36\0\0\0"s, RasterFormat::bmp},
        // Documents, vector formats and containers are not images here.
        {"%PDF-1.7\n"s, std::nullopt},
        {"<?xml version=\"1.0\"?><svg"s, std::nullopt},
        {"<svg xmlns="s, std::nullopt},
        {"%!PS-Adobe-3.0"s, std::nullopt},
        {"RIFF\x24\0\0\0WAVEfmt "s, std::nullopt},
        {"\0\0\0\x18" "ftypheic"s, std::nullopt},
        {"P6\n10 10\n255\n"s, std::nullopt},
        {"\xff\xd8"s, std::nullopt},
        {""s, std::nullopt},
    };
    for (const auto& [head, expected] : cases) EXPECT_EQ(sniff_raster_format(head), expected) << head;
}

TEST(BmpDeclaredSize, ReadsWindowsAndOs2HeadersAndTopDownHeights) {
    // Little-endian fields after the 14-byte file header: 0x28 = 40 for the info size, 0x2710 =
    // 10000, and 0xFFFFD8F0, which is -10000 as a signed 32-bit number.
    std::string windows = "BM"s + std::string(12, '\0') + "\x28\0\0\0"s + "\x10\x27\0\0"s + "\xf0\xd8\xff\xff"s;
    const auto size = bmp_declared_size(windows);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 10000);
    EXPECT_EQ(size->height, 10000);  // -10000: stored top-down

    // Info size 12 means 16-bit sides, read as unsigned: 0xFFFF is 65535, not -1.
    std::string os2 = "BM"s + std::string(12, '\0') + "\x0c\0\0\0"s + "\xff\xff\x02\0"s + std::string(4, '\0');
    const auto core = bmp_declared_size(os2);
    ASSERT_TRUE(core);
    EXPECT_EQ(core->width, 65535);
    EXPECT_EQ(core->height, 2);

    EXPECT_FALSE(bmp_declared_size("BM\0\0"s));
}

}  // namespace
}  // namespace razorezi
