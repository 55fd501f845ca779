// The BMP decoder on arbitrary bytes: it either refuses them with
// std::runtime_error or hands back exactly width x height pixels of 3 or 4
// bands, without reading past the data, looping or overflowing.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "images/facts/bmp_header.hpp"
#include "images/bmp/bmp_pixels.hpp"
#include "images/facts/byte_source.hpp"

namespace {

// Run-length data can leave most of a large canvas unpainted; the fuzzer
// keeps to images it can allocate quickly.
constexpr std::int64_t MAX_FUZZ_PIXELS = std::int64_t{1} << 20;

bool small_enough(std::string_view bytes) {
    try {
        const razorezi::BmpLayout layout = razorezi::read_bmp_layout(razorezi::MemoryByteSource(bytes));
        return layout.width * layout.height <= MAX_FUZZ_PIXELS;
    } catch (const std::runtime_error&) {
        return true;  // the decoder must refuse it too
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!small_enough(bytes)) return 0;
    try {
        const razorezi::BmpPixels pixels = razorezi::decode_bmp_pixels(bytes, razorezi::DecodeTimeLimit::unlimited());
        if (pixels.width < 1 || pixels.height < 1 || (pixels.bands != 3 && pixels.bands != 4)) __builtin_trap();
        const auto expected = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) *
                              static_cast<std::size_t>(pixels.bands);
        if (pixels.data.size() != expected) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
