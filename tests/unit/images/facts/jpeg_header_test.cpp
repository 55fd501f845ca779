#include "images/facts/jpeg_header.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "image_headers.hpp"

namespace razorezi {
namespace {

using namespace test_headers;

ImageFacts facts_of(const std::string& bytes) { return read_jpeg_facts(MemoryByteSource(bytes)); }

TEST(JpegHeader, CoefficientsCountOnlyWhenTheDecoderMustKeepThemAll) {
    struct Case {
        const char* name;
        std::string header;
        std::uint64_t coefficients;
    };
    const Case cases[] = {
        {"baseline, one interleaved scan", jpeg(0xC0, 4000, 3000, YCC_420, 3), 0},
        {"extended sequential", jpeg(0xC1, 4000, 3000, YCC_420, 3), 0},
        // 4:2:0: luma 500 x 375 blocks (rounded up to whole MCUs: 500 x 376), chroma 250 x 188 each.
        {"progressive", jpeg(0xC2, 4000, 3000, YCC_420, 1), (500ull * 376 + 2 * 250 * 188) * 128},
        {"sequential, one component per scan", jpeg(0xC0, 4000, 3000, YCC_420, 1), (500ull * 376 + 2 * 250 * 188) * 128},
        {"progressive greyscale", jpeg(0xC2, 1001, 999, {{1, 1}}, 1), 126ull * 125 * 128},
        {"progressive 4:4:4", jpeg(0xC2, 16384, 16384, YCC_444, 3), 3ull * 2048 * 2048 * 128},
    };
    for (const Case& c : cases) {
        const ImageFacts facts = facts_of(c.header);
        EXPECT_EQ(facts.fixed_bytes, c.coefficients + 14) << c.name;  // + the APP0 segment
        EXPECT_TRUE(facts.shrinks_on_load) << c.name;
    }
}

TEST(JpegHeader, ReadsSizeAndComponentsFromTheFrame) {
    const ImageFacts facts = facts_of(jpeg(0xC0, 640, 480, YCC_420, 3, 5000));
    EXPECT_EQ(facts.width, 640);
    EXPECT_EQ(facts.height, 480);
    EXPECT_EQ(facts.bytes_per_pixel, 3);
    EXPECT_EQ(facts.fixed_bytes, 5000u);  // the metadata the decoder keeps
    EXPECT_EQ(facts_of(jpeg(0xC0, 64, 64, {{1, 1}}, 1)).bytes_per_pixel, 1);
}

TEST(JpegHeader, SkipsFillAndStrayBytesAsTheDecoderDoes) {
    std::string header = jpeg(0xC2, 4000, 3000, YCC_420, 1);
    const std::size_t frame = header.find("\xFF\xC2");
    header.insert(frame, "\xFF\xFF\xFF");       // fill bytes before a marker
    header.insert(frame, std::string("ab\xFF\x00", 4));  // stray data, a stuffed zero among it
    EXPECT_EQ(facts_of(header).width, 4000);
    EXPECT_GT(facts_of(header).fixed_bytes, 1000000u);
}

// Scans after the first: tables and data between them, the data with
// stuffed zeros and restart markers that are no scans.
std::string more_scans(int count) {
    std::string rest;
    for (int i = 0; i < count; ++i) {
        rest += std::string("\x12\xFF\x00\x34\xFF\xD3\x56", 7);  // entropy-coded data
        if (i % 2 == 0) rest += jpeg_segment(0xC4, std::string(20, '\1'));  // a table between scans
        rest += jpeg_segment(0xDA, std::string("\x01\x01\x00\x01\x3f\x00", 6));
    }
    return rest + std::string("\x78\xFF\xD9", 3);
}

TEST(JpegHeader, RefusesProgressiveFilesWithAbsurdlyManyScans) {
    const std::string head = jpeg(0xC2, 1024, 1024, YCC_420, 1);
    EXPECT_NO_THROW(facts_of(head + more_scans(9)));    // libjpeg's progressive script: 10 scans
    EXPECT_NO_THROW(facts_of(head + more_scans(63)));   // 64: the most taken
    EXPECT_THROW(facts_of(head + more_scans(64)), std::runtime_error);
    EXPECT_THROW(facts_of(head + more_scans(999)), std::runtime_error);
    // A baseline file of one interleaved scan is not searched for more.
    EXPECT_NO_THROW(facts_of(jpeg(0xC0, 1024, 1024, YCC_420, 3) + more_scans(999)));
}

TEST(JpegHeader, RefusesHeadersWithoutAFrameBeforeTheFirstScan) {
    const std::string good = jpeg(0xC0, 64, 64, YCC_420, 3);
    const std::size_t frame = good.find("\xFF\xC0");
    const std::size_t scan = good.find("\xFF\xDA");
    const std::string cases[] = {
        good.substr(0, scan),                                 // ends before the scan
        good.substr(0, frame) + good.substr(scan),            // scan without a frame
        good.substr(0, frame) + "\xFF\xD9",                   // end of image first
        jpeg(0xC0, 64, 0, YCC_420, 3),                        // height left to a later marker
        jpeg(0xC0, 64, 64, {{5, 1}, {1, 1}, {1, 1}}, 3),      // impossible sampling
        "\xFF\xD8" + std::string(70000, 'x'),                 // no marker at all
        "\xFF\xD8" + std::string("\xFF\xE1\x00\x01", 4),      // segment length below 2
    };
    for (const std::string& bytes : cases) EXPECT_THROW(facts_of(bytes), std::runtime_error) << bytes.size();
}

}  // namespace
}  // namespace razorezi
