// The image header readers and the decode budget on arbitrary bytes, read as
// each raster format in turn: any header is judged without reading past the
// data, looping or overflowing, and an accepted one is within the limits.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "images/facts/bmp_header.hpp"
#include "images/facts/byte_source.hpp"
#include "images/facts/decode_estimate.hpp"
#include "images/facts/raster_header.hpp"

namespace {

constexpr std::uint64_t BUDGET = std::uint64_t{256} << 20;

void judge(razorezi::RasterFormat format, const razorezi::ByteSource& source) {
    try {
        const razorezi::ImageFacts facts = razorezi::read_image_facts(format, source);
        const razorezi::DecodePlan plan = razorezi::plan_decode(facts, 200, BUDGET);
        if (plan.memory > BUDGET || facts.width * facts.height > (std::int64_t{1} << 28)) __builtin_trap();
        if (plan.fitted.width < 1 || plan.fitted.width > 200 || plan.fitted.height < 1 || plan.fitted.height > 200)
            __builtin_trap();
    } catch (const std::runtime_error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const razorezi::MemoryByteSource source(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto format : {razorezi::RasterFormat::jpeg, razorezi::RasterFormat::png, razorezi::RasterFormat::gif,
                              razorezi::RasterFormat::webp, razorezi::RasterFormat::tiff, razorezi::RasterFormat::bmp})
        judge(format, source);
    try {
        const razorezi::BmpLayout layout = razorezi::read_bmp_layout(source);
        if (source.size() > layout.end + razorezi::BMP_TRAILING_SLACK) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
