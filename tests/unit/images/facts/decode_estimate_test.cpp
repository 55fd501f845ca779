/*
 * Feeds hand-made image headers through read_image_facts and then plan_decode, and checks which
 * images a fixed memory budget lets through. A table covers the verdicts for each format; the
 * tests after it pin down the exact byte counts, the refusal messages and the second check made
 * with the size a decoder reports. The headers carry no pixel data, so an image of 16384 x 16384
 * costs the test next to nothing. Refusals arrive as std::runtime_error from either call.
 */
#include "images/facts/decode_estimate.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "image_headers.hpp"
#include "images/facts/byte_source.hpp"
#include "images/facts/raster_header.hpp"

namespace razorezi {
namespace {

using namespace test_headers;

// The verdicts in the table hold for this budget of 268,435,456 bytes only; another value can flip
// the cases close to it, and the refusal text checked below spells out 256 MiB.
constexpr std::uint64_t MiB = 1 << 20;
constexpr std::uint64_t BUDGET = 256 * MiB;

// One row of the table: the bytes to judge and the verdict expected. file_size comes last so that
// rows which don't depend on it can leave it out.
struct Case {
    const char* name;
    RasterFormat format;
    std::string header;
    bool accepted;
    std::uint64_t file_size = 0;  // the header's own size when 0
};

// Judges a header the way a thumbnail request does: read it, plan the decode.
bool accepted(const Case& c) {
    // SparseSource reports the larger of file_size and the header's length and reads zeros past
    // the header, so a row can claim a 1 GiB file without allocating it.
    const SparseSource source(c.header, c.file_size);
    try {
        // A header that can't be read and an image over the budget both end as false here, so a
        // row doesn't tell which call refused. An exception not derived from std::runtime_error
        // passes through and fails the test.
        plan_decode(read_image_facts(c.format, source), 200, BUDGET);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Worked sizes near the limit: a progressive 4:2:0 JPEG needs 3 bytes a pixel, so 8000 x 6000
// takes 144,000,000 bytes and passes, while 12000 x 9000 takes about 324,000,000 and is refused. A
// GIF canvas at 4 bytes a pixel takes 48,000,000 bytes for 4000 x 3000 but 400,000,000 for 10000 x
// 10000.
TEST(DecodeBudget, HeadersAreJudgedBeforeDecoding) {
    // Rows of 12,000 bytes make 36,000,000 bytes of file, and 8 bytes a pixel add 96,000,000:
    // together about half the budget.
    const Bmp camera_bmp{.width = 4000, .height = 3000};
    // Here the 8 bytes a pixel alone come to 384,000,000, over the budget before the file's own
    // bytes are added.
    const Bmp large_bmp{.width = 8000, .height = 6000};
    const Case cases[] = {
        // JPEG: baseline counts its shrunk output; progressive and multi-scan
        // files their full-size coefficients (2 bytes each, 1.5 per pixel at 4:2:0).
        {"camera photo", RasterFormat::jpeg, jpeg(0xC0, 4000, 3000, YCC_420, 3), true},
        {"progressive camera photo", RasterFormat::jpeg, jpeg(0xC2, 4000, 3000, YCC_420, 1), true},
        {"progressive 8000 x 6000", RasterFormat::jpeg, jpeg(0xC2, 8000, 6000, YCC_420, 1), true},
        {"progressive 12000 x 9000", RasterFormat::jpeg, jpeg(0xC2, 12000, 9000, YCC_420, 1), false},
        {"progressive bomb 4:2:0", RasterFormat::jpeg, jpeg(0xC2, 16384, 16384, YCC_420, 1), false},
        {"progressive bomb 4:4:4", RasterFormat::jpeg, jpeg(0xC2, 16384, 16384, YCC_444, 3), false},
        {"arithmetic progressive bomb", RasterFormat::jpeg, jpeg(0xCA, 16384, 16384, YCC_420, 1), false},
        {"baseline 16384 x 16384", RasterFormat::jpeg, jpeg(0xC0, 16384, 16384, YCC_420, 3), true},
        {"baseline, one scan per component", RasterFormat::jpeg, jpeg(0xC0, 16384, 16384, YCC_420, 1), false},
        {"absurd JPEG", RasterFormat::jpeg, jpeg(0xC0, 65000, 65000, YCC_420, 3), false},
        {"photo with 60 kB of metadata", RasterFormat::jpeg,
         jpeg(0xC0, 4000, 3000, YCC_420, 3, 60000), true},
        // PNG streams row by row unless interlaced.
        {"PNG 16384 x 16384", RasterFormat::png, png(16384, 16384, 8, 2, false), true},
        {"PNG 16384 x 16384 interlaced", RasterFormat::png, png(16384, 16384, 8, 2, true), false},
        {"PNG 4000 x 3000 RGBA interlaced", RasterFormat::png, png(4000, 3000, 8, 6, true), true},
        {"PNG 8000 x 6000 16-bit RGBA interlaced", RasterFormat::png, png(8000, 6000, 16, 6, true), false},
        {"PNG one row of 2^28 pixels", RasterFormat::png, png(1u << 28, 1, 16, 6, false), false},
        // GIF decodes into a whole RGBA canvas.
        {"GIF 4000 x 3000", RasterFormat::gif, gif(4000, 3000), true},
        {"GIF 10000 x 10000", RasterFormat::gif, gif(10000, 10000), false},
        // Lossy WebP shrinks on load; lossless WebP decodes whole at full size.
        {"WebP 16383 x 16383", RasterFormat::webp, webp_lossy(16383, 16383), true},
        {"lossless WebP 16383 x 16383", RasterFormat::webp, webp_lossless(16383, 16383), false},
        {"lossless WebP 3000 x 3000", RasterFormat::webp, webp_lossless(3000, 3000), true},
        {"extended lossy WebP 16384 x 16384 after a profile", RasterFormat::webp,
         webp_extended(16384, 16384, webp_chunk("ICCP", std::string(3001, 'p')) + webp_lossy(1, 1).substr(12)), true},
        {"extended lossless WebP 16384 x 16384", RasterFormat::webp,
         webp_extended(16384, 16384, webp_lossless(1, 1).substr(12)), false},
        {"extended WebP without its image chunk", RasterFormat::webp, webp_extended(16384, 16384), false},
        // TIFF decodes a strip or a row of tiles at a time.
        {"TIFF in small strips", RasterFormat::tiff,
         tiff({{256, 16384}, {257, 16384}, {259, 8}, {277, 3}, {278, 16}}), true},
        {"TIFF in 512-pixel tiles", RasterFormat::tiff,
         tiff({{256, 16384}, {257, 16384}, {259, 8}, {277, 3}, {322, 512}, {323, 512}}), true},
        {"deflated TIFF in one strip", RasterFormat::tiff,
         tiff({{256, 16384}, {257, 16384}, {259, 8}, {277, 3}}), false},
        {"uncompressed TIFF in one strip", RasterFormat::tiff, tiff({{256, 16384}, {257, 16384}, {277, 3}}), true},
        {"16-bit TIFF in one strip of 3000 rows", RasterFormat::tiff,
         tiff({{256, 4000}, {257, 3000}, {259, 5}, {277, 3}, {278, 3000}}, 16), true},
        // Only compressions that fill exactly the strip the tags describe.
        {"PackBits TIFF", RasterFormat::tiff, tiff({{256, 4000}, {257, 3000}, {259, 32773}, {277, 3}, {278, 16}}), true},
        {"LZW TIFF", RasterFormat::tiff, tiff({{256, 4000}, {257, 3000}, {259, 5}, {277, 3}, {278, 16}}), true},
        {"Deflate TIFF (old code)", RasterFormat::tiff,
         tiff({{256, 4000}, {257, 3000}, {259, 32946}, {277, 3}, {278, 16}}), true},
        {"JPEG TIFF in strips", RasterFormat::tiff, tiff({{256, 4000}, {257, 3000}, {259, 7}, {277, 3}, {278, 16}}), true},
        {"JPEG TIFF in one strip of 8000 x 6000", RasterFormat::tiff,
         tiff({{256, 8000}, {257, 6000}, {259, 7}, {277, 3}}), false},
        {"JBIG TIFF of 64 x 64 pixels", RasterFormat::tiff, tiff({{256, 64}, {257, 64}, {259, 34661}}, 1), false},
        {"CCITT fax TIFF", RasterFormat::tiff, tiff({{256, 64}, {257, 64}, {259, 4}}, 1), false},
        {"old-style JPEG TIFF", RasterFormat::tiff, tiff({{256, 64}, {257, 64}, {259, 6}}), false},
        {"ZSTD TIFF", RasterFormat::tiff, tiff({{256, 64}, {257, 64}, {259, 50000}}), false},
        {"TIFF whose tiles pass the image by a tile step", RasterFormat::tiff,
         tiff({{256, 64}, {257, 64}, {259, 8}, {322, 16384}, {323, 16384}}), false},
        {"TIFF whose tiles pass the image's edge within a step", RasterFormat::tiff,
         tiff({{256, 100}, {257, 100}, {259, 8}, {322, 112}, {323, 112}}), true},
        // BMP goes whole through ImageMagick, 8 bytes a pixel, beside the file's bytes.
        {"BMP 4000 x 3000", RasterFormat::bmp, bmp_header(camera_bmp), true,
         bmp_header(camera_bmp).size() + bmp_rows_bytes(camera_bmp)},
        {"BMP 8000 x 6000", RasterFormat::bmp, bmp_header(large_bmp), false,
         bmp_header(large_bmp).size() + bmp_rows_bytes(large_bmp)},
        {"BMP of 1 x 1 pixels and 1 GiB", RasterFormat::bmp, bmp_header({}), false, std::uint64_t{1} << 30},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a wrong verdict, and the name
    // tells which row it was.
    for (const Case& c : cases) EXPECT_EQ(accepted(c), c.accepted) << c.name;
}

TEST(DecodeBudget, TiffCompressionsOutsideTheBoundedOnesAreNamedInTheRefusal) {
    // At 64 x 64 pixels memory can't be the reason for a refusal, which leaves the compression
    // tag.
    const std::string header = tiff({{256, 64}, {257, 64}, {259, 34661}}, 1);
    try {
        // The refusal has to come from reading the facts, since no plan is made here.
        read_image_facts(RasterFormat::tiff, MemoryByteSource(header));
        // Without this line the test would pass silently when nothing is thrown.
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        // Wrapped in std::string so that the text is compared; EXPECT_EQ on two char pointers
        // would compare addresses.
        EXPECT_EQ(std::string(error.what()), "TIFF compression 34661 is not decoded here");
    }
}

TEST(DecodeBudget, ProgressiveJpegCountsItsCoefficientsAtFullSizeWhateverTheShrink) {
    // 16384 / 8 gives 2048 blocks a side for each of the three unsubsampled components, and a
    // block holds 64 coefficients of 2 bytes, hence the 128 below.
    const std::string header = jpeg(0xC2, 16384, 16384, YCC_444, 3);
    const ImageFacts facts = read_image_facts(RasterFormat::jpeg, MemoryByteSource(header));
    EXPECT_EQ(facts.fixed_bytes, 3ull * 2048 * 2048 * 128 + 14);  // 1.5 GiB of coefficients, the APP0 segment
    // Shrunk by 8 the output is 2048 x 2048 x 3; the coefficients stay.
    EXPECT_EQ(decode_memory(facts, 8), 2048ull * 2048 * 3 + facts.fixed_bytes + PIPELINE_BYTES);
    // The coefficients alone are 1536 MiB, six times the budget, so no shrink can bring this image
    // under it. The shrunk output adds 12 MiB and PIPELINE_BYTES the rest of the figure in the
    // message.
    try {
        plan_decode(facts, 200, BUDGET);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "image too large to decode (needs about 1581 MiB, limit 256 MiB)");
    }
}

TEST(DecodeBudget, BaselineJpegShrinksOnLoadAndCountsTheShrunkImage) {
    // All three components share one scan, so no coefficients are kept and fixed_bytes is just the
    // 14 of the APP0 segment.
    const std::string header = jpeg(0xC0, 4000, 3000, YCC_420, 3);
    const DecodePlan plan = plan_decode(read_image_facts(RasterFormat::jpeg, MemoryByteSource(header)), 200, BUDGET);
    // Shrinking 4000 x 3000 by 8 leaves 500 x 375, still larger than the 200 x 150 asked for, so
    // the final fit only has to scale down.
    EXPECT_EQ(plan.shrink, 8);
    EXPECT_EQ(plan.fitted.width, 200);
    EXPECT_EQ(plan.fitted.height, 150);
    // The shrunk image counts, 562,500 bytes, not the 36,000,000 of the full-size one.
    EXPECT_EQ(plan.memory, 500ull * 375 * 3 + 14 + PIPELINE_BYTES);
}

// The facts come from a header that says 100 x 100, while the sizes passed to recheck_decode stand
// for what the decoder reports; the verdict must follow the latter.
TEST(DecodeBudget, ADecoderReportingALargerCanvasIsJudgedAgain) {
    ImageFacts gif_facts = read_image_facts(RasterFormat::gif, MemoryByteSource(gif(100, 100)));
    EXPECT_NO_THROW(recheck_decode(gif_facts, 1, 100, 100, BUDGET));
    EXPECT_THROW(recheck_decode(gif_facts, 1, 10000, 10000, BUDGET), std::runtime_error);
    // 65535 is the largest side a GIF's 16-bit fields can hold. The pixel count, 4,294,836,225,
    // doesn't fit a signed 32-bit int, so a sum done in int could wrap and slip under the budget.
    EXPECT_THROW(recheck_decode(gif_facts, 1, 65535, 65535, BUDGET), std::runtime_error);
}

}  // namespace
}  // namespace razorezi
